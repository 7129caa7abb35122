// The front panel's knobs, sound switches and selectors by what they do, and one row of plain
// data for each: everything the engine, the windows, the files and the plugin know about a
// control is read from its row. A control's value in its enumeration is its number on the
// panel (MMWheel<n>, LEDButton<n>, ComboBox<n>), which the patch file, the learned-controller
// settings and the plugin's state store.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/Numeric.h"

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

inline constexpr int kWheelCount = 42;

// The front panel's sections, top left to bottom right (the plugin's port groups follow the
// same order).
enum class Section : uint8_t { Osc1, Osc2, Mixer, VolEnv, FiltEnv, Lfo1, Lfo2, Filter, Delay, Matrix, Global };
inline constexpr int kSectionCount = 11;
constexpr size_t sectionIndex(Section s) { return static_cast<size_t>(s); }

// The unit a host shows a position in. Several positions count in steps of a unit (a tenth of
// a hertz, a 32768th of the full level); those are units of their own with a factor to the
// common one, so that a host can show the common one.
enum PortUnit : uint8_t {
    kNoUnit,
    kSemitones,
    kOctaves,
    kSamples,     // at 44100 Hz, the voice's own rate
    kTenthHz,
    kCutoffStep,  // 15 Hz
    kLevel,       // 1/32768 of full level or of a cycle
    kBpm,
    kPercent,
};

// How a knob's position maps to what it sets, as far as a host's scale is concerned.
enum class KnobLaw : uint8_t {
    kLinear,
    kLogarithmic,  // a logarithmic scale suits the position
    kStageTime,    // the position is 1000 log10 of an envelope stage's time in ms
    kLfoRate,      // the position is 1000 log10 of ten times the rate in Hz
};

// Names by waveform-knob position (the engine maps the same positions to its wave codes).
inline constexpr const char* kOscWaveNames[] = {"SQUARE", "SAWTOOTH", "PULSE", "TRIANGLE", "SINE"};
inline constexpr const char* kLfoWaveNames[] = {"SINE", "TRIANGLE", "SAWTOOTH", "SQUARE", "RANDOM"};
inline constexpr const char* kFilterNames[] = {"2ND ORDER LPF", "4TH ORDER LPF"};

// How a knob's change handler forms its message from the position.
struct KnobMessage {
    enum Kind : uint8_t {
        kNone,       // no change handler at all
        kNamed,      // prefix + names[position - min]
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

    static constexpr KnobMessage none() { return {}; }
    static constexpr KnobMessage named(const char* prefix, const char* const* names) {
        return {kNamed, prefix, "", "", names};
    }
    static constexpr KnobMessage signedCount(const char* prefix, const char* unit, const char* units) {
        return {kSigned, prefix, unit, units};
    }
    // The offset the handler stored in hertz (the engine's detune of that oscillator).
    static constexpr KnobMessage detune(const char* prefix) { return {kDetune, prefix}; }
    // Round(position * mul / div) followed by unit.
    static constexpr KnobMessage scaled(const char* prefix, extended mul, extended div, const char* unit) {
        return {kScaled, prefix, unit, "", nullptr, mul, div};
    }
    static constexpr KnobMessage percent(const char* prefix, extended mul, extended div) {
        return scaled(prefix, mul, div, "%");
    }
    // Round(position * 100 / 32768) %.
    static constexpr KnobMessage percentOfFull(const char* prefix) { return percent(prefix, 100.0L, 32768.0L); }
    static constexpr KnobMessage mixer() { return {kMixer, "MIXER : "}; }
    static constexpr KnobMessage stageTime(const char* prefix) { return {kStageTime, prefix}; }
    // The rate the handler stored (the engine's rate of that LFO).
    static constexpr KnobMessage lfoRate(const char* prefix) { return {kLfoRate, prefix}; }
};

// Where a knob sits on the front panel: its section, the row of three in the section (row 0:
// the matrix row of its selector places it) and its centre across the section in pixels.
struct PanelPlace {
    Section section;
    int row;
    int centreX;
};

struct KnobRow {
    Knob knob;
    int32_t min, max, start;  // its range, and the position the panel is built with
    // The panel.
    const char* caption;  // the caption text above the knob
    const char* label;    // the caption's own name, nullptr when it has none
    const char* change;   // its change handler, nullptr when it has none
    const char* click;    // the handler the caption's click runs, nullptr when none
    KnobMessage message;
    int alsoShows[2];       // messages of other knobs its handler shows first (sustain -> decay, release)
    const char* learnName;  // in the MIDI learn messages: at most 13 characters, so that they fit
    PanelPlace place;
    // The plugin's port.
    const char* symbol;
    const char* name;
    PortUnit unit;
    KnobLaw law;
};

// Rows for MMWheel1 .. MMWheel42; kKnobRows[n] describes MMWheel<n> (row 0 unused).
// The cut-off percentage is Round(position / 999 * 100); Round(position * 100 / 999) is
// the same integer for every position, since neither quotient ever lies near a half.
// clang-format off
inline constexpr KnobRow kKnobRows[kWheelCount + 1] = {
    {Knob{0}, 0, 0, 0, "", nullptr, nullptr, nullptr, KnobMessage::none(), {}, "", {Section::Osc1, 0, 0}, "", "", kNoUnit,
     KnobLaw::kLinear},
    {Knob::Osc1Octave, -3, 3, 0, "Octave", "Label2", "MMWheel1Change", "Label2Click",
     KnobMessage::signedCount("OSC1 TUNING : ", " OCTAVE", " OCTAVES"), {}, "OSC1 OCTAVE",
     {Section::Osc1, 1, 88}, "osc1_octave", "Osc 1 Octave", kOctaves, KnobLaw::kLinear},
    {Knob::Osc1Semitone, -12, 12, 0, "Semitone", "Label3", "MMWheel2Change", "Label3Click",
     KnobMessage::signedCount("OSC1 TUNING: ", " SEMITONE", " SEMITONES"), {}, "OSC1 SEMITONE",
     {Section::Osc1, 2, 32}, "osc1_semitone", "Osc 1 Semitone", kSemitones, KnobLaw::kLinear},
    {Knob::Osc1Detune, -50, 50, 0, "Detune", "Label4", "MMWheel3Change", "Label4Click",
     KnobMessage::detune("OSC1 TUNING : "), {}, "OSC1 DETUNE",
     {Section::Osc1, 2, 88}, "osc1_detune", "Osc 1 Detune", kTenthHz, KnobLaw::kLinear},
    {Knob::Osc2Octave, -3, 3, 0, "Octave", "Label9", "MMWheel4Change", "Label9Click",
     KnobMessage::signedCount("OSC2 TUNING : ", " OCTAVE", " OCTAVES"), {}, "OSC2 OCTAVE",
     {Section::Osc2, 1, 88}, "osc2_octave", "Osc 2 Octave", kOctaves, KnobLaw::kLinear},
    {Knob::Osc2Semitone, -12, 12, 0, "Semitone", "Label7", "MMWheel5Change", "Label7Click",
     KnobMessage::signedCount("OSC2 TUNING: ", " SEMITONE", " SEMITONES"), {}, "OSC2 SEMITONE",
     {Section::Osc2, 2, 32}, "osc2_semitone", "Osc 2 Semitone", kSemitones, KnobLaw::kLinear},
    {Knob::Osc2Detune, -50, 50, 0, "Detune", "Label8", "MMWheel6Change", "Label8Click",
     KnobMessage::detune("OSC2 TUNING : "), {}, "OSC2 DETUNE",
     {Section::Osc2, 2, 88}, "osc2_detune", "Osc 2 Detune", kTenthHz, KnobLaw::kLinear},
    {Knob::Osc1PulseWidth, 327, 29491, 16384, "Pulse width", "Label10", "MMWheel7Change", "Label10Click",
     KnobMessage::percentOfFull("OSC1 PULSE WIDTH : "), {}, "OSC1 PW",
     {Section::Osc1, 3, 60}, "osc1_pulse_width", "Osc 1 Pulse width", kLevel, KnobLaw::kLinear},
    {Knob::Osc2PulseWidth, 3277, 29491, 16384, "Pulse width", "Label11", "MMWheel8Change", "Label11Click",
     KnobMessage::percentOfFull("OSC2 PULSE WIDTH : "), {}, "OSC2 PW",
     {Section::Osc2, 3, 60}, "osc2_pulse_width", "Osc 2 Pulse width", kLevel, KnobLaw::kLinear},
    {Knob::OscMix, 0, 32768, 16384, "Osc1 / Osc2", "Label1", "MMWheel9Change", "Label1Click",
     KnobMessage::mixer(), {}, "MIXER",
     {Section::Mixer, 1, 38}, "mix", "Mixer Osc1 / Osc2", kLevel, KnobLaw::kLinear},
    // The ring-modulator knob has no handler, so its caption's handler has nothing to run.
    {Knob::RingMod, 0, 32768, 0, "Ring Mod", "Label6", nullptr, "Label6Click",
     KnobMessage::none(), {}, "RING MOD",
     {Section::Mixer, 2, 38}, "ring_mod", "Mixer Ring Mod", kLevel, KnobLaw::kLinear},
    {Knob::VolAttack, 500, 3000, 500, "Attack", "Label15", "MMWheel11Change", "Label15Click",
     KnobMessage::stageTime("VOL ENV ATTACK : "), {}, "VOL ATTACK",
     {Section::VolEnv, 1, 26}, "vol_attack", "Volume Envelope Attack", kNoUnit, KnobLaw::kStageTime},
    {Knob::VolDecay, 500, 3000, 500, "Decay", "Label16", "MMWheel12Change", "Label16Click",
     KnobMessage::stageTime("VOL ENV DECAY : "), {}, "VOL DECAY",
     {Section::VolEnv, 1, 76}, "vol_decay", "Volume Envelope Decay", kNoUnit, KnobLaw::kStageTime},
    {Knob::VolSustain, 1, 32768, 32768, "Sustain", "Label17", "MMWheel13Change", "Label17Click",
     KnobMessage::percentOfFull("VOL ENV SUSTAIN : "), {number(Knob::VolDecay), number(Knob::VolRelease)}, "VOL SUSTAIN",
     {Section::VolEnv, 1, 126}, "vol_sustain", "Volume Envelope Sustain", kLevel, KnobLaw::kLinear},
    {Knob::VolRelease, 500, 3000, 500, "Release", "Label18", "MMWheel14Change", "Label18Click",
     KnobMessage::stageTime("VOL ENV RELEASE: "), {}, "VOL RELEASE",
     {Section::VolEnv, 1, 176}, "vol_release", "Volume Envelope Release", kNoUnit, KnobLaw::kStageTime},
    {Knob::FiltAttack, 500, 3000, 500, "Attack", "Label20", "MMWheel15Change", "Label20Click",
     KnobMessage::stageTime("FILT ENV ATTACK : "), {}, "FILT ATTACK",
     {Section::FiltEnv, 1, 26}, "filt_attack", "Filter Envelope Attack", kNoUnit, KnobLaw::kStageTime},
    {Knob::FiltDecay, 500, 3000, 1000, "Decay", "Label21", "MMWheel16Change", "Label21Click",
     KnobMessage::stageTime("FILT ENV DECAY : "), {}, "FILT DECAY",
     {Section::FiltEnv, 1, 76}, "filt_decay", "Filter Envelope Decay", kNoUnit, KnobLaw::kStageTime},
    {Knob::FiltSustain, 0, 32768, 32768, "Sustain", "Label22", "MMWheel17Change", "Label22Click",
     KnobMessage::percentOfFull("FILT ENV SUSTAIN : "), {number(Knob::FiltDecay), number(Knob::FiltRelease)}, "FILT SUSTAIN",
     {Section::FiltEnv, 1, 126}, "filt_sustain", "Filter Envelope Sustain", kLevel, KnobLaw::kLinear},
    {Knob::FiltRelease, 500, 3000, 500, "Release", "Label23", "MMWheel18Change", "Label23Click",
     KnobMessage::stageTime("FILT ENV RELEASE: "), {}, "FILT RELEASE",
     {Section::FiltEnv, 1, 176}, "filt_release", "Filter Envelope Release", kNoUnit, KnobLaw::kStageTime},
    {Knob::Cutoff, 1, 999, 999, "Cut-off", "Label39", "MMWheel19Change", "Label39Click",
     KnobMessage::percent("FILTER CUTOFF : ", 100.0L, 999.0L), {}, "CUTOFF",
     {Section::Filter, 1, 88}, "cutoff", "Filter Cut-off", kCutoffStep, KnobLaw::kLogarithmic},
    {Knob::Resonance, 1, 950, 1, "Resonance", "Label40", "MMWheel20Change", "Label40Click",
     KnobMessage::percent("FILTER RESONANCE : ", 100.0L, 950.0L), {}, "RESONANCE",
     {Section::Filter, 2, 32}, "resonance", "Filter Resonance", kNoUnit, KnobLaw::kLinear},
    {Knob::EnvMod, 0, 64, 0, "Env-mod", "Label41", "MMWheel21Change", "Label41Click",
     KnobMessage::percent("FILTER ENV MOD : ", 100.0L, 64.0L), {}, "ENV MOD",
     {Section::Filter, 2, 88}, "env_mod", "Filter Env-mod", kNoUnit, KnobLaw::kLinear},
    {Knob::KeyTrack, 0, 128, 0, "Track", "Label45", "MMWheel22Change", "Label45Click",
     KnobMessage::percent("FILTER/OSC1 TRACK: ", 100.0L, 128.0L), {}, "KEY TRACK",
     {Section::Filter, 3, 60}, "key_track", "Filter Track", kNoUnit, KnobLaw::kLinear},
    {Knob::Lfo1Rate, 0, 2000, 1, "Rate", "Label47", "MMWheel23Change", "Label47Click",
     KnobMessage::lfoRate("LFO1 FREQ  : "), {}, "LFO1 RATE",
     {Section::Lfo1, 2, 30}, "lfo1_rate", "LFO 1 Rate", kNoUnit, KnobLaw::kLfoRate},
    {Knob::Lfo2Rate, 0, 2000, 1, "Rate", "Label49", "MMWheel24Change", "Label49Click",
     KnobMessage::lfoRate("LFO2 FREQ  : "), {}, "LFO2 RATE",
     {Section::Lfo2, 2, 30}, "lfo2_rate", "LFO 2 Rate", kNoUnit, KnobLaw::kLfoRate},
    {Knob::Volume, 0, 32768, 16384, "Volume", "Label51", "MMWheel25Change", "Label51Click",
     KnobMessage::percentOfFull("VOLUME  :"), {}, "VOLUME",
     {Section::Global, 1, 164}, "volume", "Volume", kLevel, KnobLaw::kLinear},
    {Knob::DelayTime, 0, 22000, 0, "Time", "Label54", "MMWheel26Change", "Label54Click",
     KnobMessage::scaled("DELAY TIME : ", 1.0L, 44.1L, " MS"), {}, "DELAY TIME",
     {Section::Delay, 1, 38}, "delay_time", "Delay Time", kSamples, KnobLaw::kLinear},
    {Knob::DelayDepth, 0, 22000, 0, "Depth", "Label55", "MMWheel27Change", "Label55Click",
     KnobMessage::percent("DELAY DEPTH : ", 1.0L, 220.1L), {}, "DELAY DEPTH",
     {Section::Delay, 2, 38}, "delay_depth", "Delay Depth", kNoUnit, KnobLaw::kLinear},
    {Knob::DelayDamping, 0, 32768, 0, "Damping", "Label56", "MMWheel28Change", "Label56Click",
     KnobMessage::percentOfFull("DELAY DAMPING : "), {}, "DELAY DAMPING",
     {Section::Delay, 3, 38}, "delay_damping", "Delay Damping", kLevel, KnobLaw::kLinear},
    {Knob::Osc1Wave, 0, 4, 1, "Waveform", "Label57", "MMWheel29Change", "Label57Click",
     KnobMessage::named("OSC1 WAVEFORM : ", kOscWaveNames), {}, "OSC1 WAVE",
     {Section::Osc1, 1, 32}, "osc1_wave", "Osc 1 Waveform", kNoUnit, KnobLaw::kLinear},
    {Knob::Osc2Wave, 0, 4, 1, "Waveform", "Label58", "MMWheel30Change", "Label58Click",
     KnobMessage::named("OSC2 WAVEFORM : ", kOscWaveNames), {}, "OSC2 WAVE",
     {Section::Osc2, 1, 32}, "osc2_wave", "Osc 2 Waveform", kNoUnit, KnobLaw::kLinear},
    {Knob::Noise, 0, 32768, 0, "Noise", "Label13", "MMWheel31Change", "Label13Click",
     KnobMessage::percent("NOISE LEVEL : ", 1.0L, 326.68L), {}, "NOISE",
     {Section::Mixer, 3, 38}, "noise", "Mixer Noise", kLevel, KnobLaw::kLinear},
    {Knob::FilterType, 0, 1, 1, "Type", "Label42", "MMWheel32Change", "Label42Click",
     KnobMessage::named("FILTER : ", kFilterNames), {}, "FILTER TYPE",
     {Section::Filter, 1, 32}, "filter_type", "Filter Type", kNoUnit, KnobLaw::kLinear},
    {Knob::Lfo1Wave, 0, 4, 0, "Wave", "Label14", "MMWheel33Change", "Label14Click",
     KnobMessage::named("LFO1 WAVEFORM : ", kLfoWaveNames), {}, "LFO1 WAVE",
     {Section::Lfo1, 1, 30}, "lfo1_wave", "LFO 1 Wave", kNoUnit, KnobLaw::kLinear},
    {Knob::Lfo2Wave, 0, 4, 0, "Wave", "Label43", "MMWheel34Change", "Label43Click",
     KnobMessage::named("LFO2 WAVEFORM : ", kLfoWaveNames), {}, "LFO2 WAVE",
     {Section::Lfo2, 1, 30}, "lfo2_wave", "LFO 2 Wave", kNoUnit, KnobLaw::kLinear},
    {Knob::Osc1FmAmount, 0, 511, 0, "Osc1 FM", "Label36", "MMWheel35Change", "Label36Click",
     KnobMessage::percent("OSC1 FREQ MOD : ", 100.0L, 511.0L), {}, "OSC1 FM",
     {Section::Matrix, 0, 0}, "osc1_fm_amount", "Osc1 FM Amount", kNoUnit, KnobLaw::kLinear},
    {Knob::Osc1PwmAmount, 0, 127, 0, "Osc1 PWM", "Label31", "MMWheel36Change", "Label31Click",
     KnobMessage::percent("OSC1 PWM MOD : ", 100.0L, 127.0L), {}, "OSC1 PWM",
     {Section::Matrix, 0, 0}, "osc1_pwm_amount", "Osc1 PWM Amount", kNoUnit, KnobLaw::kLinear},
    {Knob::Osc2FmAmount, 0, 511, 0, "Osc2 FM", "Label32", "MMWheel37Change", "Label32Click",
     KnobMessage::percent("OSC2 FREQ MOD : ", 100.0L, 511.0L), {}, "OSC2 FM",
     {Section::Matrix, 0, 0}, "osc2_fm_amount", "Osc2 FM Amount", kNoUnit, KnobLaw::kLinear},
    {Knob::Osc2PwmAmount, 0, 127, 0, "Osc2 PWM", "Label33", "MMWheel38Change", "Label33Click",
     KnobMessage::percent("OSC2 PWM MOD : ", 100.0L, 127.0L), {}, "OSC2 PWM",
     {Section::Matrix, 0, 0}, "osc2_pwm_amount", "Osc2 PWM Amount", kNoUnit, KnobLaw::kLinear},
    {Knob::MixerModAmount, 0, 127, 0, "Mixer", "Label35", "MMWheel39Change", "Label35Click",
     KnobMessage::percent("MIXER MOD : ", 100.0L, 127.0L), {}, "MIXER MOD",
     {Section::Matrix, 0, 0}, "mixer_mod_amount", "Mixer Amount", kNoUnit, KnobLaw::kLinear},
    {Knob::CutoffModAmount, 0, 127, 0, "Cut-off", nullptr, nullptr, nullptr,
     KnobMessage::none(), {}, "CUTOFF MOD",
     {Section::Matrix, 0, 0}, "cutoff_mod_amount", "Cut-off Amount", kNoUnit, KnobLaw::kLinear},
    {Knob::Glide, 1, 4400, 1, "Glide", "Label62", "MMWheel41Change", "Label62Click",
     KnobMessage::scaled("GLIDE TIME : ", 1.0L, 44.1L, " MS"), {}, "GLIDE",
     {Section::Global, 1, 114}, "glide", "Glide", kSamples, KnobLaw::kLogarithmic},
    // "Distort" is bound to the volume caption's handler, so it shows the volume message.
    {Knob::Distortion, 0, 500, 0, "Distort", "Label38", "MMWheel42Change", "Label51Click",
     KnobMessage::percent("DISTORTION  :", 0.2L, 1.0L), {}, "DISTORTION",
     {Section::Global, 1, 214}, "distortion", "Distort", kNoUnit, KnobLaw::kLinear},
};
// clang-format on

constexpr const KnobRow& knobRow(Knob k) { return kKnobRows[number(k)]; }

// kKnobRows[n] is the row of MMWheel<n>.
static_assert([] {
    for (int n = 0; n <= kWheelCount; ++n)
        if (number(kKnobRows[n].knob) != n) return false;
    return true;
}());

namespace detail {

constexpr bool runsAtDisplayInit(const KnobRow& r) { return r.change != nullptr && r.knob != Knob::Distortion; }
constexpr size_t countKnobs(bool (*pick)(const KnobRow&)) {
    size_t count = 0;
    for (const KnobRow& r : kKnobRows) count += pick(r) ? 1 : 0;
    return count;
}
constexpr bool placedByRow(const KnobRow& r) { return r.place.row != 0; }
constexpr bool placedBefore(const PanelPlace& a, const PanelPlace& b) {
    if (a.section != b.section) return a.section < b.section;
    if (a.row != b.row) return a.row < b.row;
    return a.centreX < b.centreX;
}

}  // namespace detail

// The order DisplayInit runs the knob handlers in: every knob with a handler, by number, but
// MMWheel42, whose handler only shows its message (so 1..9, 11..39, 41).
inline constexpr auto kDisplayInitKnobs = [] {
    std::array<int, detail::countKnobs(detail::runsAtDisplayInit)> v{};
    size_t i = 0;
    for (const KnobRow& r : kKnobRows)
        if (detail::runsAtDisplayInit(r)) v[i++] = number(r.knob);
    return v;
}();

// The knobs the panel places by their row, section by section, then row by row, left to right:
// the order the windows build them in. The matrix's amount knobs follow their selectors.
inline constexpr auto kKnobsInPanelOrder = [] {
    std::array<Knob, detail::countKnobs(detail::placedByRow)> v{};
    size_t i = 0;
    for (const KnobRow& r : kKnobRows)
        if (detail::placedByRow(r)) v[i++] = r.knob;
    for (size_t a = 1; a < v.size(); ++a)
        for (size_t b = a; b > 0 && detail::placedBefore(knobRow(v[b]).place, knobRow(v[b - 1]).place); --b) {
            const Knob t = v[b];
            v[b] = v[b - 1];
            v[b - 1] = t;
        }
    return v;
}();

// The sound switches, in the patch record's order (its switch bytes 1..3).
struct SwitchRow {
    SoundSwitch sw;          // LEDButton<number>
    const char* learnName;   // in the MIDI learn messages
    const char* onMessage;   // what a click shows, turning it on and off; nullptr: nothing
    const char* offMessage;
    Section section;
    // The plugin's port.
    const char* symbol;
    const char* name;
};

inline constexpr SwitchRow kSwitchRows[] = {
    {SoundSwitch::Lfo1Retrigger, "LFO1 RETRIG", nullptr, nullptr, Section::Lfo1, "lfo1_retrigger", "LFO 1 Retrigger"},
    {SoundSwitch::Lfo2Retrigger, "LFO2 RETRIG", nullptr, nullptr, Section::Lfo2, "lfo2_retrigger", "LFO 2 Retrigger"},
    {SoundSwitch::OscSync, "OSC SYNC", "OSCILLATOR SYNC ON", "OSCILLATOR SYNC OFF", Section::Global, "osc_sync",
     "Osc. Sync"},
};

constexpr bool isSoundSwitch(int button) {
    for (const SwitchRow& r : kSwitchRows)
        if (number(r.sw) == button) return true;
    return false;
}

// The row of a sound switch (the first row for a number that is none).
constexpr const SwitchRow& switchRow(SoundSwitch s) {
    for (const SwitchRow& r : kSwitchRows)
        if (r.sw == s) return r;
    return kSwitchRows[0];
}

// ComboBox1's design-time items; the item index is the ModSource index. InitGlobal copies the
// list into ComboBox2..6. The spacing is the list's own ("LFO1 + " ends in a space, "FILT ENV+").
inline constexpr const char* kModSourceItems[] = {"None",       "LFO1 + ",   "LFO1 -",    "LFO2 +",
                                                  "LFO2 -",     "VOL ENV +", "VOL ENV -", "FILT ENV+",
                                                  "FILT ENV -", "NOISE",     "OSC1",      "OSC2"};
// ComboBox8's items; Engine's kRingSources maps them to ModSource indexes.
inline constexpr const char* kRingSourceItems[] = {"None", "LFO1", "LFO2", "OSC1", "OSC2", "Noise"};

// The modulation matrix's rows, top to bottom: also the order DisplayInit runs the selectors'
// change handlers in and the patch record's order (its selector slots 1..7).
struct SelectorRow {
    int combo;           // ComboBox<combo>, its Selector
    const char* change;  // its handlers
    const char* enter;
    const char* exit;
    int amountWheel;  // the row's amount knob, 0 for the ring row (its level is MMWheel10)
    const char* destination;
    std::span<const char* const> items;
    // The plugin's port.
    const char* symbol;
    const char* name;
};

// clang-format off
inline constexpr SelectorRow kSelectorRows[] = {
    {number(Selector::Osc1FmSource), "ComboBox1Change", "ComboBox1Enter", "ComboBox1Exit", number(Knob::Osc1FmAmount),
     "Osc1 FM", kModSourceItems, "osc1_fm_source", "Osc1 FM Source"},
    {number(Selector::Osc1PwmSource), "ComboBox2Change", "ComboBox2Enter", "ComboBox2Exit", number(Knob::Osc1PwmAmount),
     "Osc1 PWM", kModSourceItems, "osc1_pwm_source", "Osc1 PWM Source"},
    {number(Selector::Osc2FmSource), "ComboBox3Change", "ComboBox3Enter", "ComboBox3Exit", number(Knob::Osc2FmAmount),
     "Osc2 FM", kModSourceItems, "osc2_fm_source", "Osc2 FM Source"},
    {number(Selector::Osc2PwmSource), "ComboBox4Change", "ComboBox4Enter", "ComboBox4Exit", number(Knob::Osc2PwmAmount),
     "Osc2 PWM", kModSourceItems, "osc2_pwm_source", "Osc2 PWM Source"},
    {number(Selector::MixerModSource), "ComboBox5Change", "ComboBox5Enter", "ComboBox5Exit", number(Knob::MixerModAmount),
     "Mixer", kModSourceItems, "mixer_mod_source", "Mixer Source"},
    {number(Selector::CutoffModSource), "ComboBox6Change", "ComboBox6Enter", "ComboBox6Exit", number(Knob::CutoffModAmount),
     "Cut-off", kModSourceItems, "cutoff_mod_source", "Cut-off Source"},
    {number(Selector::RingModSource), "ComboBox8Change", "ComboBox8Enter", "ComboBox8Exit", 0,
     "Ring Mod", kRingSourceItems, "ring_mod_source", "Ring Mod Source"},
};
// clang-format on
inline constexpr int kSelectorCount = static_cast<int>(std::size(kSelectorRows));

// The row of ComboBox<combo>, nullptr for a number that is none.
constexpr const SelectorRow* selectorRow(int combo) {
    for (const SelectorRow& r : kSelectorRows)
        if (r.combo == combo) return &r;
    return nullptr;
}

}  // namespace korvane
