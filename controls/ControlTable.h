// The front panel's knobs as data: one row per knob, naming its handler, its caption, the handler
// its caption's click runs and how its message is formed. The range and start position of each
// knob are in kWheelRanges; what it computes is Engine::applyKnob.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Engine.h"

namespace korvane {

struct KnobMessage {
    enum Kind : uint8_t {
        kNone,       // no change handler at all
        kNamed,      // prefix + names[position]
        kSigned,     // prefix + "+" when >= 0, position, unit (position +-1) or units
        kDetune,     // prefix + "+" when the stored offset >= 0, offset with one decimal, " HZ"
        kScaled,     // prefix + Round(position * mul / div) + unit
        kMixer,      // the two shares of the oscillator mix
        kStageTime,  // prefix + Round(t) + " MS", t = 10^(position / 1000) ms as a float32
        kLfoRate,    // prefix + the stored rate with one decimal + " HZ"
    };
    Kind kind = kNone;
    const char* prefix = "";
    const char* unit = "";
    const char* units = "";
    const char* const* names = nullptr;
    extended mul = 1.0L, div = 1.0L;
    Relaxed<float32> Engine::*stored = nullptr;  // kDetune, kLfoRate: the value the handler stored
};

struct KnobRow {
    int wheel;            // MMWheel<wheel>
    const char* change;   // its change handler, nullptr when it has none
    const char* label;    // the caption's own name, nullptr when it has none
    const char* caption;  // the caption text above the knob
    const char* click;    // the handler the caption's click runs, nullptr when none
    KnobMessage message;
    int alsoShows[2];  // messages of other knobs its handler shows first (sustain -> decay, release)
};

// Rows for MMWheel1 .. MMWheel42; kKnobRows[n] describes MMWheel<n> (row 0 unused).
extern const KnobRow kKnobRows[kWheelCount + 1];

// The message the knob's change handler shows for its current position, after the handler has
// stored its parameter in engine. Empty for a knob without a handler; a position outside the
// knob's range is taken at the nearest end.
std::string knobMessage(int wheel, int32_t position, const Engine& engine);

// The order DisplayInit runs the knob handlers in: MMWheel1..9, 11..39, 41. MMWheel42 (display
// only) and the two knobs without a handler are left out.
inline constexpr int kDisplayInitKnobs[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  11, 12, 13, 14,
                                            15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
                                            28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 41};

}  // namespace korvane
