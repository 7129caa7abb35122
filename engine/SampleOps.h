// The integer sample operations of the voice. Products are formed in 64 bits so that a filter
// overshoot far beyond full scale cannot overflow them.
#pragma once

#include <cstdint>

#include "engine/FastMath.h"
#include "engine/Numeric.h"

namespace korvane {

// Crossfade from a (c = 0) to b (c = 32767), truncated toward zero.
inline int32_t mix(int32_t a, int32_t b, int32_t c) {
    return saturate32((static_cast<int64_t>(32767 - c) * a + static_cast<int64_t>(c) * b) / 32767);
}

// Crossfade from the signal a toward its ring product with the carrier b.
inline int32_t Ringmod(int32_t a, int32_t b, int32_t c) {
    return mix(a, saturate32(roundDiv(static_cast<int64_t>(a) * b, 32768)), c);
}

// The crossfade of mix, rounded instead of truncated.
inline int32_t Reverb(int32_t a, int32_t b, int32_t c) {
    return saturate32(roundDiv(static_cast<int64_t>(32767 - c) * a + static_cast<int64_t>(c) * b, 32767));
}

// The amplifier: Round(v x env / 32767).
inline int32_t amplify(int32_t v, int32_t env) {
    return saturate32(roundDiv(static_cast<int64_t>(v) * env, 32767));
}

// The power-law distortion: Round(v x R), R = |v / 32768|^(-d / 1000) as a float; 0 stays 0.
inline int32_t distort(int32_t v, int32_t d) {
    if (v == 0 || d == 0) return v;  // R would be exactly 1
    return static_cast<int32_t>(roundEven(static_cast<extended>(v) * distortionGain(v, d)));
}

// The master volume, (volume x v) / 32768 truncated toward zero, then the output limit.
inline int32_t outputLevel(int32_t v, int32_t volume) {
    int64_t out = static_cast<int64_t>(volume) * v / 32768;
    if (out > 32767) out = 32767;
    if (out < -32767) out = -32767;
    return static_cast<int32_t>(out);
}

}  // namespace korvane
