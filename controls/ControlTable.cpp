#include "controls/ControlTable.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace korvane {

namespace {

// Names by waveform-knob position (the engine maps the same positions to its wave codes).
constexpr const char* kOscWaveNames[] = {"SQUARE", "SAWTOOTH", "PULSE", "TRIANGLE", "SINE"};
constexpr const char* kLfoWaveNames[] = {"SINE", "TRIANGLE", "SAWTOOTH", "SQUARE", "RANDOM"};
constexpr const char* kFilterNames[] = {"2ND ORDER LPF", "4TH ORDER LPF"};

constexpr KnobMessage none() { return {}; }
constexpr KnobMessage named(const char* prefix, const char* const* names) {
    KnobMessage m;
    m.kind = KnobMessage::kNamed;
    m.prefix = prefix;
    m.names = names;
    return m;
}
constexpr KnobMessage signedCount(const char* prefix, const char* unit, const char* units) {
    KnobMessage m;
    m.kind = KnobMessage::kSigned;
    m.prefix = prefix;
    m.unit = unit;
    m.units = units;
    return m;
}
constexpr KnobMessage detune(const char* prefix, Relaxed<float32> Engine::*stored) {
    KnobMessage m;
    m.kind = KnobMessage::kDetune;
    m.prefix = prefix;
    m.stored = stored;
    return m;
}
// Round(position * mul / div) followed by unit.
constexpr KnobMessage scaled(const char* prefix, extended mul, extended div, const char* unit) {
    KnobMessage m;
    m.kind = KnobMessage::kScaled;
    m.prefix = prefix;
    m.mul = mul;
    m.div = div;
    m.unit = unit;
    return m;
}
constexpr KnobMessage percent(const char* prefix, extended mul, extended div) {
    return scaled(prefix, mul, div, "%");
}
// Round(position * 100 / 32768) %.
constexpr KnobMessage percentOfFull(const char* prefix) { return percent(prefix, 100.0L, 32768.0L); }
constexpr KnobMessage mixer() {
    KnobMessage m;
    m.kind = KnobMessage::kMixer;
    m.prefix = "MIXER : ";
    return m;
}
constexpr KnobMessage stageTime(const char* prefix) {
    KnobMessage m;
    m.kind = KnobMessage::kStageTime;
    m.prefix = prefix;
    return m;
}
constexpr KnobMessage lfoRate(const char* prefix, Relaxed<float32> Engine::*stored) {
    KnobMessage m;
    m.kind = KnobMessage::kLfoRate;
    m.prefix = prefix;
    m.stored = stored;
    return m;
}

std::string oneDecimal(float32 v) {
    char text[32];
    std::snprintf(text, sizeof text, "%3.1f", static_cast<double>(v));
    return text;
}

std::string rounded(extended v) { return std::to_string(roundEven(v)); }

}  // namespace

// The cut-off percentage is Round(position / 999 * 100); Round(position * 100 / 999) is
// the same integer for every position, since neither quotient ever lies near a half.
// clang-format off
const KnobRow kKnobRows[kWheelCount + 1] = {
    {0, nullptr, nullptr, "", nullptr, none(), {}},
    {1, "MMWheel1Change", "Label2", "Octave", "Label2Click", signedCount("OSC1 TUNING : ", " OCTAVE", " OCTAVES"), {}},
    {2, "MMWheel2Change", "Label3", "Semitone", "Label3Click", signedCount("OSC1 TUNING: ", " SEMITONE", " SEMITONES"), {}},
    {3, "MMWheel3Change", "Label4", "Detune", "Label4Click", detune("OSC1 TUNING : ", &Engine::Osc1DetuneHz), {}},
    {4, "MMWheel4Change", "Label9", "Octave", "Label9Click", signedCount("OSC2 TUNING : ", " OCTAVE", " OCTAVES"), {}},
    {5, "MMWheel5Change", "Label7", "Semitone", "Label7Click", signedCount("OSC2 TUNING: ", " SEMITONE", " SEMITONES"), {}},
    {6, "MMWheel6Change", "Label8", "Detune", "Label8Click", detune("OSC2 TUNING : ", &Engine::Osc2DetuneHz), {}},
    {7, "MMWheel7Change", "Label10", "Pulse width", "Label10Click", percentOfFull("OSC1 PULSE WIDTH : "), {}},
    {8, "MMWheel8Change", "Label11", "Pulse width", "Label11Click", percentOfFull("OSC2 PULSE WIDTH : "), {}},
    {9, "MMWheel9Change", "Label1", "Osc1 / Osc2", "Label1Click", mixer(), {}},
    // The ring-modulator knob has no handler, so its caption's handler has nothing to run.
    {10, nullptr, "Label6", "Ring Mod", "Label6Click", none(), {}},
    {11, "MMWheel11Change", "Label15", "Attack", "Label15Click", stageTime("VOL ENV ATTACK : "), {}},
    {12, "MMWheel12Change", "Label16", "Decay", "Label16Click", stageTime("VOL ENV DECAY : "), {}},
    {13, "MMWheel13Change", "Label17", "Sustain", "Label17Click", percentOfFull("VOL ENV SUSTAIN : "), {12, 14}},
    {14, "MMWheel14Change", "Label18", "Release", "Label18Click", stageTime("VOL ENV RELEASE: "), {}},
    {15, "MMWheel15Change", "Label20", "Attack", "Label20Click", stageTime("FILT ENV ATTACK : "), {}},
    {16, "MMWheel16Change", "Label21", "Decay", "Label21Click", stageTime("FILT ENV DECAY : "), {}},
    {17, "MMWheel17Change", "Label22", "Sustain", "Label22Click", percentOfFull("FILT ENV SUSTAIN : "), {16, 18}},
    {18, "MMWheel18Change", "Label23", "Release", "Label23Click", stageTime("FILT ENV RELEASE: "), {}},
    {19, "MMWheel19Change", "Label39", "Cut-off", "Label39Click", percent("FILTER CUTOFF : ", 100.0L, 999.0L), {}},
    {20, "MMWheel20Change", "Label40", "Resonance", "Label40Click", percent("FILTER RESONANCE : ", 100.0L, 950.0L), {}},
    {21, "MMWheel21Change", "Label41", "Env-mod", "Label41Click", percent("FILTER ENV MOD : ", 100.0L, 64.0L), {}},
    {22, "MMWheel22Change", "Label45", "Track", "Label45Click", percent("FILTER/OSC1 TRACK: ", 100.0L, 128.0L), {}},
    {23, "MMWheel23Change", "Label47", "Rate", "Label47Click", lfoRate("LFO1 FREQ  : ", &Engine::LFO1Rate), {}},
    {24, "MMWheel24Change", "Label49", "Rate", "Label49Click", lfoRate("LFO2 FREQ  : ", &Engine::LFO2Rate), {}},
    {25, "MMWheel25Change", "Label51", "Volume", "Label51Click", percentOfFull("VOLUME  :"), {}},
    {26, "MMWheel26Change", "Label54", "Time", "Label54Click", scaled("DELAY TIME : ", 1.0L, 44.1L, " MS"), {}},
    {27, "MMWheel27Change", "Label55", "Depth", "Label55Click", percent("DELAY DEPTH : ", 1.0L, 220.1L), {}},
    {28, "MMWheel28Change", "Label56", "Damping", "Label56Click", percentOfFull("DELAY DAMPING : "), {}},
    {29, "MMWheel29Change", "Label57", "Waveform", "Label57Click", named("OSC1 WAVEFORM : ", kOscWaveNames), {}},
    {30, "MMWheel30Change", "Label58", "Waveform", "Label58Click", named("OSC2 WAVEFORM : ", kOscWaveNames), {}},
    {31, "MMWheel31Change", "Label13", "Noise", "Label13Click", percent("NOISE LEVEL : ", 1.0L, 326.68L), {}},
    {32, "MMWheel32Change", "Label42", "Type", "Label42Click", named("FILTER : ", kFilterNames), {}},
    {33, "MMWheel33Change", "Label14", "Wave", "Label14Click", named("LFO1 WAVEFORM : ", kLfoWaveNames), {}},
    {34, "MMWheel34Change", "Label43", "Wave", "Label43Click", named("LFO2 WAVEFORM : ", kLfoWaveNames), {}},
    {35, "MMWheel35Change", "Label36", "Osc1 FM", "Label36Click", percent("OSC1 FREQ MOD : ", 100.0L, 511.0L), {}},
    {36, "MMWheel36Change", "Label31", "Osc1 PWM", "Label31Click", percent("OSC1 PWM MOD : ", 100.0L, 127.0L), {}},
    {37, "MMWheel37Change", "Label32", "Osc2 FM", "Label32Click", percent("OSC2 FREQ MOD : ", 100.0L, 511.0L), {}},
    {38, "MMWheel38Change", "Label33", "Osc2 PWM", "Label33Click", percent("OSC2 PWM MOD : ", 100.0L, 127.0L), {}},
    {39, "MMWheel39Change", "Label35", "Mixer", "Label35Click", percent("MIXER MOD : ", 100.0L, 127.0L), {}},
    {40, nullptr, nullptr, "Cut-off", nullptr, none(), {}},
    {41, "MMWheel41Change", "Label62", "Glide", "Label62Click", scaled("GLIDE TIME : ", 1.0L, 44.1L, " MS"), {}},
    // "Distort" is bound to the volume caption's handler, so it shows the volume message.
    {42, "MMWheel42Change", "Label38", "Distort", "Label51Click", percent("DISTORTION  :", 0.2L, 1.0L), {}},
};
// clang-format on

std::string knobMessage(int wheel, int32_t position, const Engine& engine) {
    if (wheel < 1 || wheel > kWheelCount) return {};
    const KnobMessage& m = kKnobRows[wheel].message;
    const WheelRange& range = kWheelRanges[wheel];
    if (position < range.min) position = range.min;
    if (position > range.max) position = range.max;
    std::string text = m.prefix;
    switch (m.kind) {
        case KnobMessage::kNone:
            return {};
        case KnobMessage::kNamed:
            text += m.names[position - range.min];
            break;
        case KnobMessage::kSigned:
            if (position >= 0) text += '+';
            text += std::to_string(position);
            text += std::abs(position) == 1 ? m.unit : m.units;
            break;
        case KnobMessage::kDetune: {
            const float32 offset = (engine.*m.stored).load();
            if (offset >= 0.0f) text += '+';
            text += oneDecimal(offset) + " HZ";
            break;
        }
        case KnobMessage::kScaled:
            text += rounded(static_cast<extended>(position) * m.mul / m.div) + m.unit;
            break;
        case KnobMessage::kMixer: {
            const int64_t osc2 = roundEven(static_cast<extended>(position) * 100.0L / 32768.0L);
            text += std::to_string(100 - osc2) + "% OSC1 ," + std::to_string(osc2) + "% OSC2";
            break;
        }
        case KnobMessage::kStageTime:
            text += rounded(envelopeStageTime(position)) + " MS";
            break;
        case KnobMessage::kLfoRate:
            text += oneDecimal((engine.*m.stored).load()) + " HZ";
            break;
    }
    return text;
}

}  // namespace korvane
