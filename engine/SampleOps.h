// The integer sample operations of the voice. Products are formed in 64 bits so that a filter
// overshoot far beyond full scale cannot overflow them.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/FastMath.h"
#include "engine/Lanes.h"
#include "engine/Numeric.h"

namespace korvane {

// Round(n / 2^k) with ties to even. With n = q 2^k + r (q the floor), adding 2^(k-1) - 1 and
// the low bit of q carries into q exactly when r is above the half, or at it with q odd.
template <int k>
inline int64_t roundShift(int64_t n) {
    // The same sum in two instructions: bt copies bit k (q's low bit) into the carry, adc adds
    // it with 2^(k-1) - 1.
    __asm__("btq %[k], %[n]\n\tadcq %[h], %[n]"
            : [n] "+r"(n)
            : [k] "J"(k), [h] "e"((int64_t{1} << (k - 1)) - 1)
            : "cc");
    return n >> k;
}

// Round(n / 32767): the divisor is odd, so the quotient is never a half, and rounding is
// symmetric: the sign of n times floor((2|n| + 32767) / 65534).
inline int64_t roundDiv32767(int64_t n) {
    const uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    const auto q = static_cast<int64_t>((2 * magnitude + 32767) / 65534);
    return n < 0 ? -q : q;
}

// n / 32767 truncated toward zero, for |n| < 2^31, by one product: M = ceil(2^46 / 32767)
// = 2^46 / 32767 + e with e = 32765 / 32767, so n M / 2^46 differs from n / 32767 by
// |n| e / 2^46 < 2^-15, less than the 1/32767 between a quotient that is not whole and the
// next integer. For n >= 0 the floor is therefore floor(n / 32767); for n < 0 it is one below
// the ceiling (also when 32767 divides n, as e > 0), and adding 1 gives the truncation.
// (Also checked for every n in the range by a test.)
inline int64_t truncDiv32767Small(int64_t n) {
    constexpr int64_t kM = 2147549187;
    return ((n * kM) >> 46) - (n >> 63);
}

// Round(n / 32767) for |n| < 2^48, in double: n is exact there, and n x fl(1/32767) is
// within 2^-52 relative, 2^-19 absolute, of the quotient, which (an odd divisor) is at least
// 1/65534 from every half: the conversion rounds to the quotient's nearest integer.
inline int64_t roundDiv32767Double(int64_t n) {
    return roundEvenDouble(static_cast<double>(n) * (1.0 / 32767.0));
}

// n / 32767 truncated toward zero, for |n| < 2^48, in double. fl(1/32767) lies only 8.7e-19
// (relative) below 1/32767, less than 2^-54: for a multiple n = 32767 q the exact product is
// closer to the integer q than to the doubles beside it, so it rounds to q; otherwise the
// product is within 2^-19 of a quotient that lies at least 1/32767 from every integer.
inline int64_t truncDiv32767Double(int64_t n) {
    return static_cast<int64_t>(static_cast<double>(n) * (1.0 / 32767.0));
}

// The crossfades below for c in 1..32767: the sum, formed as 32767 a + c (b - a), is below
// 2^47 in magnitude, and the quotient lies between a and b, so rounded or truncated it needs no
// limit. A knob at 0 is common and gives a exactly (32767 a / 32767). Other c (the knobs' top,
// 32768, gives slightly more than b) take the exact 64-bit division and the limit.
inline bool isInnerCrossfade(int32_t c) { return static_cast<uint32_t>(c) - 1 < 32767; }
inline int64_t crossfadeSum(int32_t a, int32_t b, int32_t c) {
    return static_cast<int64_t>(32767 - c) * a + static_cast<int64_t>(c) * b;
}

// A crossfade position c with its complement 32767 - c, taken once for many samples:
// 32767 a + c (b - a) is (32767 - c) a + c b, two products.
struct Crossfade {
    int32_t c, rest;
};
constexpr Crossfade crossfade(int32_t c) { return {c, 32767 - c}; }

// Crossfade from a (c = 0) to b (c = 32767), truncated toward zero.
inline int32_t mixInner(int32_t a, int32_t b, Crossfade x) {  // isInnerCrossfade(x.c)
    return static_cast<int32_t>(
        truncDiv32767Double(static_cast<int64_t>(a) * x.rest + static_cast<int64_t>(b) * x.c));
}
inline int32_t mix(int32_t a, int32_t b, Crossfade x) {
    if (isInnerCrossfade(x.c)) return mixInner(a, b, x);
    if (x.c == 0) return a;
    return saturate32(crossfadeSum(a, b, x.c) / 32767);
}
inline int32_t mix(int32_t a, int32_t b, int32_t c) { return mix(a, b, crossfade(c)); }

// mix for operands of a few times full scale (the oscillators, noise, carriers and what the
// ring modulator and noise level make of them, all within +-32770) and c in 0..32768: the sum,
// formed as (32767 - c) a + c b, stays within 32769 x 32770 < 2^31 in magnitude (operands up
// to +-46000 would still), and so does the result.
inline int64_t mixSmall64(int64_t a, int64_t b, Crossfade x) {
    return truncDiv32767Small(a * x.rest + b * x.c);
}
inline int32_t mixSmall(int32_t a, int32_t b, Crossfade x) {
    if (x.c == 0) return a;
    return static_cast<int32_t>(mixSmall64(a, b, x));
}
inline int32_t mixSmall(int32_t a, int32_t b, int32_t c) { return mixSmall(a, b, crossfade(c)); }

// Crossfade from the signal a toward its ring product with the carrier b.
inline int32_t Ringmod(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return a;
    return mix(a, saturate32(roundShift<15>(static_cast<int64_t>(a) * b)), c);
}
// Ringmod for a signal and carrier of a few times full scale, like mixSmall.
inline int32_t RingmodSmall(int32_t a, int32_t b, Crossfade x) {
    if (x.c == 0) return a;
    return static_cast<int32_t>(mixSmall64(a, roundShift<15>(static_cast<int64_t>(a) * b), x));
}
inline int32_t RingmodSmall(int32_t a, int32_t b, int32_t c) { return RingmodSmall(a, b, crossfade(c)); }

// The voice's mixes for one sample: the two oscillators at the mixer's amount (its knob plus
// Round(source x amount / 128), held to 0..32767), the ring modulator (signal and carrier) and
// the noise level. Oscillators, carriers, noise and the mixer's source are within +-32768: the
// mix amount is held to 32767 and the ring and noise crossfades (knobs up to 32768) add at most
// one each, so everything stays within +-32770.
struct VoiceMix {
    int32_t mixerAmount, mixKnob;
    Crossfade ring, noise;
};
inline int32_t voiceMix(const VoiceMix& m, int32_t s1, int32_t s2, int32_t noise, int32_t mixerSource,
                        int32_t ringSource) {
    int64_t amount = roundShift<7>(static_cast<int64_t>(mixerSource) * m.mixerAmount) + m.mixKnob;
    if (amount < 0) amount = 0;
    if (amount > 32767) amount = 32767;
    int32_t v = mixSmall(s1, s2, crossfade(static_cast<int32_t>(amount)));
    v = RingmodSmall(v, ringSource, m.ring);
    return mixSmall(v, noise, m.noise);
}


// The variable pulse (wave 5): +32767 up to its width, the knob + Round(s a / 2048) held to
// floor .. 29491, then -32767. With the source within +-32768 and the amount and knob in
// their ranges, the width stays far inside 32 bits.
inline int32_t pulse(uint32_t phase, int32_t pwSource, int32_t pwAmount, int32_t pwKnob, int32_t pwFloor) {
    const int32_t pw =
        std::clamp(static_cast<int32_t>(roundShift<11>(static_cast<int64_t>(pwSource) * pwAmount)) + pwKnob,
                   pwFloor, 29491);
    return pw >= static_cast<int32_t>(phase >> 15) ? 32767 : -32767;
}

// pulse for four samples at once. s a (amount 0..127) is exact in double, and so is its
// scaling by 2^-11; the conversion rounds it half to even, as roundShift does. The phase's
// position p lies below 2^17, and p > clamp(w, floor, 29491) exactly when p > w and p > floor,
// or p > 29491: those lanes give -32767.
struct PulseKnobs {
    __m128d scale;  // amount x 2^-11
    __m128i knob, floor, top, high, flip;
};
inline PulseKnobs pulseKnobs(int32_t pwAmount, int32_t pwKnob, int32_t pwFloor) {
    return {_mm_set1_pd(pwAmount * 0x1p-11), _mm_set1_epi32(pwKnob), _mm_set1_epi32(pwFloor),
            _mm_set1_epi32(29491),           _mm_set1_epi32(32767),  _mm_set1_epi32(32767 ^ -32767)};
}
inline __m128i pulseQuad(const PulseKnobs& k, __m128i phase, __m128i pwSource) {
    auto rounded = [&k](__m128i s) { return _mm_cvtpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(s), k.scale)); };
    const __m128i lo = rounded(pwSource), hi = rounded(_mm_shuffle_epi32(pwSource, _MM_SHUFFLE(1, 0, 3, 2)));
    const __m128i width = _mm_add_epi32(_mm_unpacklo_epi64(lo, hi), k.knob);
    const __m128i at = _mm_srli_epi32(phase, 15);
    const __m128i past = _mm_or_si128(_mm_and_si128(_mm_cmpgt_epi32(at, width), _mm_cmpgt_epi32(at, k.floor)),
                                      _mm_cmpgt_epi32(at, k.top));
    return _mm_xor_si128(k.high, _mm_and_si128(past, k.flip));
}

// pulse over a run of samples, each with its phase and width source: four at a time.
inline void pulses(const uint32_t* phase, const int32_t* pwSource, int n, int32_t pwAmount, int32_t pwKnob,
                   int32_t pwFloor, int32_t* out) {
    int i = 0;
    const PulseKnobs k = pulseKnobs(pwAmount, pwKnob, pwFloor);
    for (; i + 3 < n; i += 4) {
        auto load = [i](const auto* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)); };
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), pulseQuad(k, load(phase), load(pwSource)));
    }
    for (; i < n; ++i) out[i] = pulse(phase[i], pwSource[i], pwAmount, pwKnob, pwFloor);
}

// The crossfade of mix, rounded instead of truncated. The quotient is never a half, so
// Round(a + c (b - a) / 32767) is a + Round(c (b - a) / 32767): summed in 64 bits, as the
// share alone can lie beyond 32 bits while the sum, between a and b, cannot.
inline int32_t ReverbInner(int32_t a, int32_t b, int32_t c) {  // isInnerCrossfade(c)
    return static_cast<int32_t>(a + roundDiv32767Double(c * (static_cast<int64_t>(b) - a)));
}
inline int32_t Reverb(int32_t a, int32_t b, int32_t c) {
    if (isInnerCrossfade(c)) return ReverbInner(a, b, c);
    if (c == 0) return a;
    return saturate32(roundDiv32767(crossfadeSum(a, b, c)));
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

// The crossfade positions the output stages in lanes take (outputLanes): 0..32767. (At 0 their
// formulas give a, as the crossfades do: the reverb's share is 0, and the damping's quotient
// 32767 a / 32767 is a whole number, which truncDiv32767Double gives exactly.)
inline bool isLaneCrossfade(int32_t c) { return static_cast<uint32_t>(c) <= 32767; }

}  // namespace korvane
