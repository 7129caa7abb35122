#pragma once

#include <bit>
#include <cstdint>

#include "engine/FastMath.h"
#include "engine/Numeric.h"

namespace korvane {

enum EnvStage : uint8_t { kAttack = 0, kDecay = 1, kSustain = 2, kRelease = 3 };

struct EnvelopeRates {
    float32 attack, decay, release;
    int32_t sustain;
};

// One sample of a linear ADSR; the stage tests run in order, so one sample can pass through
// several stages. Returns Round(level), the envelope's output.
//
// Each level update is one addition or subtraction of two floats. Done in extended and then
// stored as a float it gives the correctly rounded float result (64 >= 2 x 24 + 2 bits makes
// the double rounding innocuous), which is what float arithmetic gives directly.
// The rates are read only in the stage that uses them (they may be shared values).
template <class Rate>
inline int32_t stepEnvelope(uint8_t& stage, float32& level, const Rate& attack, const Rate& decay,
                            const Rate& release, int32_t sustain) {
    // The stages in order, each falling through to the next when it ends within the step.
    switch (stage) {
        case kAttack:
            level = level + static_cast<float32>(attack);
            if (!(level >= 32768.0f)) break;
            stage = kDecay;
            level = 32768.0f;
            [[fallthrough]];
        case kDecay:
            level = level - static_cast<float32>(decay);
            if (!(static_cast<double>(sustain) >= static_cast<double>(level))) break;
            stage = kSustain;
            [[fallthrough]];
        case kSustain:
            level = static_cast<float32>(sustain);
            break;
        case kRelease:
            level = level - static_cast<float32>(release);
            if (level < 0.0f) level = 0.0f;
            break;
        default:
            break;
    }
    return roundEvenFloat(level);
}

inline int32_t stepEnvelope(uint8_t& stage, float32& level, const EnvelopeRates& r) {
    return stepEnvelope(stage, level, r.attack, r.decay, r.release, r.sustain);
}

// n samples of the envelope, as n calls of stepEnvelope give them: store(i, output) for each
// sample i. Each stage runs as a loop of its own, which tests only for its own end; the
// sample that ends a stage is stepEnvelope's, from where it starts.
template <class Store>
[[gnu::always_inline]] inline void runEnvelope(uint8_t& stage, float32& level, const EnvelopeRates& r, int n,
                                               Store store) {
    int i = 0;
    while (i < n) {
        switch (stage) {
            case kAttack:
                for (; i < n; ++i) {
                    const float32 next = level + r.attack;
                    if (next >= 32768.0f) break;
                    level = next;
                    store(i, roundEvenFloat(next));
                }
                break;
            case kDecay:
                for (; i < n; ++i) {
                    const float32 next = level - r.decay;
                    if (static_cast<double>(r.sustain) >= static_cast<double>(next)) break;
                    level = next;
                    store(i, roundEvenFloat(next));
                }
                break;
            case kSustain:
                // The sustain level is a knob position: a float exactly, its own rounding.
                level = static_cast<float32>(r.sustain);
                for (; i < n; ++i) store(i, r.sustain);
                return;
            case kRelease:
                // Down to 0, where it stays: +0 less a rate that is not negative is +0 again.
                for (; i < n; ++i) {
                    level = level - r.release;
                    if (!(level > 0.0f)) {
                        if (level < 0.0f) level = 0.0f;
                        if (std::bit_cast<uint32_t>(level) == 0 && r.release >= 0.0f) break;
                    }
                    store(i, roundEvenFloat(level));
                }
                for (; i < n; ++i) store(i, 0);
                return;
            default:
                for (; i < n; ++i) store(i, roundEvenFloat(level));
                return;
        }
        if (i < n) {
            store(i, stepEnvelope(stage, level, r));
            ++i;
        }
    }
}

}  // namespace korvane
