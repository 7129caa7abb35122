/*
 * Turns a knob's position into the text shown for it. The wheel number picks a row of kKnobRows,
 * whose message kind decides what follows the prefix. Most kinds work from the clamped position
 * alone, but detune and LFO rate read the frequency held in the engine, so calling knobMessage
 * before that is updated would show the previous one.
 */
#include "controls/ControlTable.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace korvane {

namespace {

// The frequency a detune or LFO-rate knob's handler stored, which its message shows.
float32 storedHz(Knob knob, const Engine& engine) {
    switch (knob) {
        case Knob::Osc1Detune:
            return engine.Osc1DetuneHz;
        case Knob::Osc2Detune:
            return engine.Osc2DetuneHz;
        case Knob::Lfo1Rate:
            return engine.LFO1Rate;
        case Knob::Lfo2Rate:
            return engine.LFO2Rate;
        default:
            return 0.0f;
    }
}

std::string oneDecimal(float32 v) {
    char text[32];
    std::snprintf(text, sizeof text, "%3.1f", static_cast<double>(v));
    return text;
}

std::string rounded(extended v) { return std::to_string(roundEven(v)); }

}  // namespace

std::string knobMessage(int wheel, int32_t position, const Engine& engine) {
    if (wheel < 1 || wheel > kWheelCount) return {};
    const KnobRow& range = kKnobRows[wheel];
    const KnobMessage& m = range.message;
    // Clamping comes before the switch because kNamed uses the position as an array index.
    if (position < range.min) position = range.min;
    if (position > range.max) position = range.max;
    std::string text = m.prefix;
    switch (m.kind) {
        case KnobMessage::kNone:
            return {};
        case KnobMessage::kNamed:
            // Names count from the range's minimum: with a minimum of -2, position 0 reads
            // names[2].
            text += m.names[position - range.min];
            break;
        case KnobMessage::kSigned:
            if (position >= 0) text += '+';
            text += std::to_string(position);
            text += std::abs(position) == 1 ? m.unit : m.units;
            break;
        case KnobMessage::kDetune: {
            const float32 offset = storedHz(range.knob, engine);
            // The sign is tested before rounding, so 0.04 gives "+0.0" and -0.04 gives "-0.0".
            if (offset >= 0.0f) text += '+';
            text += oneDecimal(offset) + " HZ";
            break;
        }
        case KnobMessage::kScaled:
            text += rounded(static_cast<extended>(position) * m.mul / m.div) + m.unit;
            break;
        case KnobMessage::kMixer: {
            // Only OSC2's share is rounded; OSC1 gets the remainder, so both always total 100:
            // position 8192 gives 75% and 25%.
            const int64_t osc2 = roundEven(static_cast<extended>(position) * 100.0L / 32768.0L);
            text += std::to_string(100 - osc2) + "% OSC1 ," + std::to_string(osc2) + "% OSC2";
            break;
        }
        case KnobMessage::kStageTime:
            text += rounded(envelopeStageTime(position)) + " MS";
            break;
        case KnobMessage::kLfoRate:
            text += oneDecimal(storedHz(range.knob, engine)) + " HZ";
            break;
    }
    return text;
}

}  // namespace korvane
