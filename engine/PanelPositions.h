// The positions of the front-panel controls. A knob's position lives here once: the panel's
// knob reads and writes it, and the render loop reads it on every sample.
#pragma once

#include <cstdint>

#include "engine/Knobs.h"
#include "engine/Numeric.h"

namespace korvane {

struct WheelRange {
    int32_t min, max, start;
};

// MMWheel1 .. MMWheel42 (index 0 unused): range and the position the panel is built with.
inline constexpr WheelRange kWheelRanges[43] = {
    {0, 0, 0},
    {-3, 3, 0},            // 1  osc 1 octave
    {-12, 12, 0},          // 2  osc 1 semitone
    {-50, 50, 0},          // 3  osc 1 detune
    {-3, 3, 0},            // 4  osc 2 octave
    {-12, 12, 0},          // 5  osc 2 semitone
    {-50, 50, 0},          // 6  osc 2 detune
    {327, 29491, 16384},   // 7  osc 1 pulse width
    {3277, 29491, 16384},  // 8  osc 2 pulse width
    {0, 32768, 16384},     // 9  osc mix
    {0, 32768, 0},         // 10 ring modulator
    {500, 3000, 500},      // 11 vol attack
    {500, 3000, 500},      // 12 vol decay
    {1, 32768, 32768},     // 13 vol sustain
    {500, 3000, 500},      // 14 vol release
    {500, 3000, 500},      // 15 filt attack
    {500, 3000, 1000},     // 16 filt decay
    {0, 32768, 32768},     // 17 filt sustain
    {500, 3000, 500},      // 18 filt release
    {1, 999, 999},         // 19 cut-off
    {1, 950, 1},           // 20 resonance
    {0, 64, 0},            // 21 env-mod
    {0, 128, 0},           // 22 key tracking
    {0, 2000, 1},          // 23 LFO 1 rate
    {0, 2000, 1},          // 24 LFO 2 rate
    {0, 32768, 16384},     // 25 volume
    {0, 22000, 0},         // 26 delay time
    {0, 22000, 0},         // 27 delay depth
    {0, 32768, 0},         // 28 delay damping
    {0, 4, 1},             // 29 osc 1 waveform
    {0, 4, 1},             // 30 osc 2 waveform
    {0, 32768, 0},         // 31 noise
    {0, 1, 1},             // 32 filter type
    {0, 4, 0},             // 33 LFO 1 waveform
    {0, 4, 0},             // 34 LFO 2 waveform
    {0, 511, 0},           // 35 osc 1 FM amount
    {0, 127, 0},           // 36 osc 1 PWM amount
    {0, 511, 0},           // 37 osc 2 FM amount
    {0, 127, 0},           // 38 osc 2 PWM amount
    {0, 127, 0},           // 39 mixer amount
    {0, 127, 0},           // 40 cut-off amount
    {1, 4400, 1},          // 41 glide
    {0, 500, 0},           // 42 distortion
};

inline constexpr int kWheelCount = 42;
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
