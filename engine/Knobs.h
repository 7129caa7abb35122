// The front panel's knobs, sound switches and selectors by what they do. Each value is the
// control's number on the panel (MMWheel<n>, LEDButton<n>, ComboBox<n>), which the patch file,
// the learned-controller settings and the plugin's state store.
#pragma once

namespace korvane {

enum class Knob : int {
    Osc1Octave = 1,
    Osc1Semitone = 2,
    Osc1Detune = 3,
    Osc2Octave = 4,
    Osc2Semitone = 5,
    Osc2Detune = 6,
    Osc1PulseWidth = 7,
    Osc2PulseWidth = 8,
    OscMix = 9,
    RingMod = 10,
    VolAttack = 11,
    VolDecay = 12,
    VolSustain = 13,
    VolRelease = 14,
    FiltAttack = 15,
    FiltDecay = 16,
    FiltSustain = 17,
    FiltRelease = 18,
    Cutoff = 19,
    Resonance = 20,
    EnvMod = 21,
    KeyTrack = 22,
    Lfo1Rate = 23,
    Lfo2Rate = 24,
    Volume = 25,
    DelayTime = 26,
    DelayDepth = 27,
    DelayDamping = 28,
    Osc1Wave = 29,
    Osc2Wave = 30,
    Noise = 31,
    FilterType = 32,
    Lfo1Wave = 33,
    Lfo2Wave = 34,
    Osc1FmAmount = 35,
    Osc1PwmAmount = 36,
    Osc2FmAmount = 37,
    Osc2PwmAmount = 38,
    MixerModAmount = 39,
    CutoffModAmount = 40,
    Glide = 41,
    Distortion = 42,
};

enum class SoundSwitch : int {
    OscSync = 2,         // "Osc." "Sync"
    Lfo1Retrigger = 17,  // LFO 1 "Retrigger"
    Lfo2Retrigger = 23,  // LFO 2 "Retrigger"
};

// The modulation matrix's source selectors, top to bottom.
enum class Selector : int {
    Osc1FmSource = 1,
    Osc1PwmSource = 2,
    Osc2FmSource = 3,
    Osc2PwmSource = 4,
    MixerModSource = 5,
    CutoffModSource = 6,
    RingModSource = 8,
};

constexpr int number(Knob k) { return static_cast<int>(k); }
constexpr int number(SoundSwitch s) { return static_cast<int>(s); }
constexpr int number(Selector s) { return static_cast<int>(s); }

}  // namespace korvane
