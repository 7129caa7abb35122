// The positions of the front-panel controls. A knob's position lives here once: the panel's
// knob reads and writes it, and the render loop reads it on every sample.
#pragma once

#include <cstdint>

#include "engine/Knobs.h"
#include "engine/Numeric.h"

namespace korvane {

inline constexpr int32_t kGateMax = 32768;

struct PanelPositions {
    PanelPositions();
    // Back to the positions the panel is built with.
    void reset();

    int32_t wheel(int n) const { return MMWheel[n].load(); }
    Relaxed<bool>& soundSwitch(SoundSwitch s) {
        return s == SoundSwitch::OscSync ? LEDButton2 : s == SoundSwitch::Lfo1Retrigger ? LEDButton17 : LEDButton23;
    }
    bool switchOn(SoundSwitch s) const {
        return s == SoundSwitch::OscSync ? LEDButton2 : s == SoundSwitch::Lfo1Retrigger ? LEDButton17 : LEDButton23;
    }

    Relaxed<int32_t> MMWheel[kWheelCount + 1];
    Relaxed<bool> LEDButton2{false};   // oscillator sync
    Relaxed<bool> LEDButton17{false};  // LFO 1 retrigger
    Relaxed<bool> LEDButton23{false};  // LFO 2 retrigger
    // The sequencer window's gate slider: the current phrase's gate, 1..32768.
    Relaxed<int32_t> GateSlider1{16384};
    // The setup dialog's sequencer mode: "Internal" (true) or "External (MIDI)".
    Relaxed<bool> RadioButton1{true};
};

}  // namespace korvane
