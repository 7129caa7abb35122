// The voice's amplifier, distortion and output level one sample at a time, and the divisions the
// passes in lanes take, in double (the definitions are in Reference.h). Products are formed in
// 64 bits so that a filter overshoot far beyond full scale cannot overflow them.
#pragma once

#include <cstdint>

#include "engine/FastMath.h"
#include "engine/Numeric.h"
#include "engine/Reference.h"

namespace korvane {

// Round(n / 32767) for |n| < 2^48, in double: n is exact there, and n x fl(1/32767) is
// within 2^-52 relative, 2^-19 absolute, of the quotient, which (an odd divisor) is at least
// 1/65534 from every half: the conversion rounds to the quotient's nearest integer.
inline int64_t roundDiv32767Double(int64_t n) {
    return roundEvenDouble(static_cast<double>(n) * (1.0 / 32767.0));
}

// n / 32767 truncated toward zero, for |n| < 2^48, in double: the crossfades' quotient as the
// passes in lanes take it, lane by lane. fl(1/32767) lies only 8.7e-19 (relative) below
// 1/32767, less than 2^-54: for a multiple n = 32767 q the exact product is closer to the
// integer q than to the doubles beside it, so it rounds to q; otherwise the product is within
// 2^-19 of a quotient that lies at least 1/32767 from every integer.
inline int64_t truncDiv32767Double(int64_t n) {
    return static_cast<int64_t>(static_cast<double>(n) * (1.0 / 32767.0));
}

// The amplifier: Round(v x env / 32767). While env < 32768 (all but the attack's peak and a
// sustain at the top) the product is below 2^46 and the result no larger than v.
inline int32_t amplify(int32_t v, int32_t env) {
    const int64_t n = static_cast<int64_t>(v) * env;
    if (static_cast<uint32_t>(env) < 32768) return static_cast<int32_t>(roundDiv32767Double(n));
    return saturate32(roundDiv32767(n));
}

// Round(v x R) for the distortion gain R. v x R has at most 31 + 24 significant bits: exact in
// extended, and in double while |v| < 2^29, so its rounding is the same either way.
inline int32_t applyGain(int32_t v, float32 gain) {
    if (v > -(1 << 29) && v < (1 << 29))
        return static_cast<int32_t>(roundEvenDouble(static_cast<double>(v) * gain));
    return static_cast<int32_t>(roundEvenExtended(static_cast<extended>(v) * gain));
}

// The power-law distortion: Round(v x R), R = |v / 32768|^(-d / 1000) as a float; 0 stays 0.
inline int32_t distort(int32_t v, int32_t d) {
    if (v == 0 || d == 0) return v;  // R would be exactly 1
    return applyGain(v, distortionGain(v, d));
}

// The master volume, (volume x v) / 32768 truncated toward zero, then the output limit. A
// product within +-(2^30 - 1) gives a quotient within the limit; any larger one, at least
// 32768 in magnitude, gives the limit.
inline int32_t outputLevel(int32_t v, int32_t volume) {
    constexpr int64_t kInner = (int64_t{1} << 30) - 1;
    const int64_t product = static_cast<int64_t>(volume) * v;
    if (static_cast<uint64_t>(product + kInner) <= 2 * kInner) return static_cast<int32_t>(product / 32768);
    return product < 0 ? -32767 : 32767;
}

// The crossfade positions the output stages in lanes take (outputLanes): the knobs' 0..32768.
// (At 0 their formulas give a, as the crossfades do: the reverb's share is 0, and the damping's
// quotient 32767 a / 32767 is a whole number, which truncDiv32767Double gives exactly.)
inline bool isLaneCrossfade(int32_t c) { return static_cast<uint32_t>(c) <= 32768; }

}  // namespace korvane
