// A voice as start-up leaves it, for tests that drive the render loop sample by sample.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Engine.h"

namespace korvane::test {

struct Voice {
    // The panel as built, InitGlobal, the wave tables. No sequencer runs here, so the gate
    // is held open: otherwise the render loop's gate would release every note at once.
    Voice() : engine(std::make_unique<Engine>(panel)) {
        engine->InitGlobal();
        engine->do_sine_table();
        panel.GateSlider1 = kGateMax;
    }

    Engine& e() { return *engine; }

    void knob(int wheel, int32_t position) {
        panel.MMWheel[wheel] = position;
        engine->applyKnob(wheel);
    }

    int16_t sample() {
        int16_t s = 0;
        engine->render(&s, 1);
        return s;
    }

    std::vector<int16_t> samples(int n) {
        std::vector<int16_t> out(static_cast<size_t>(n));
        engine->render(out.data(), n);
        return out;
    }

    // The integer sample the next render step feeds into the filter. With stages 1 and 2 at
    // 0, stage 1 becomes float(x f) with x = v / 65536 exactly, which gives v back.
    int32_t filterInputOfNextSample() {
        engine->filter.FilterStage1 = 0.0f;
        engine->filter.FilterStage2 = 0.0f;
        sample();
        const float32 f = engine->filter.FilterF;
        const float32 s1 = engine->filter.FilterStage1;
        const auto v = static_cast<int32_t>(std::lrint(static_cast<double>(s1) / f * 65536.0));
        const float32 x = static_cast<float32>(v / 65536.0L);
        return static_cast<float32>(static_cast<extended>(x) * f) == s1 ? v : INT32_MIN;
    }

    PanelPositions panel;
    std::unique_ptr<Engine> engine;
};

// Wave knob positions.
inline constexpr int32_t kOscSquare = 0, kOscSaw = 1, kOscPulse = 2, kOscTriangle = 3, kOscSine = 4;
inline constexpr int32_t kLfoSine = 0, kLfoSquare = 3, kLfoRandom = 4;

// Phase whose table index is i.
inline constexpr uint32_t phaseAt(uint32_t index) { return index << 15; }

}  // namespace korvane::test
