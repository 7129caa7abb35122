// The integer sample operations of the voice. Products are formed in 64 bits so that a filter
// overshoot far beyond full scale cannot overflow them.
#pragma once

#include <array>
#include <cstdint>

#include "engine/FastMath.h"
#include "engine/Numeric.h"

namespace korvane {

// Round(n / 2^k) with ties to even. With n = q 2^k + r (q the floor), adding 2^(k-1) - 1 and
// the low bit of q carries into q exactly when r is above the half, or at it with q odd.
template <int k>
inline int64_t roundShift(int64_t n) {
    return (n + ((int64_t{1} << (k - 1)) - 1) + ((n >> k) & 1)) >> k;
}

// Round(n / 32767): the divisor is odd, so the quotient is never a half, and rounding is
// symmetric: the sign of n times floor((2|n| + 32767) / 65534).
inline int64_t roundDiv32767(int64_t n) {
    const uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    const auto q = static_cast<int64_t>((2 * magnitude + 32767) / 65534);
    return n < 0 ? -q : q;
}

// Crossfade from a (c = 0) to b (c = 32767), truncated toward zero. A knob at 0 is common
// and gives a exactly (32767 a / 32767), without the division.
inline int32_t mix(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return a;
    return saturate32((static_cast<int64_t>(32767 - c) * a + static_cast<int64_t>(c) * b) / 32767);
}

// mix for operands of a few times full scale (the oscillators, noise, carriers and what the
// ring modulator and noise level make of them, all within +-32770): the result cannot leave
// the 32-bit range, so it needs no limit.
inline int32_t mixSmall(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return a;
    return static_cast<int32_t>((static_cast<int64_t>(32767 - c) * a + static_cast<int64_t>(c) * b) / 32767);
}

// Crossfade from the signal a toward its ring product with the carrier b.
inline int32_t Ringmod(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return a;
    return mix(a, saturate32(roundShift<15>(static_cast<int64_t>(a) * b)), c);
}
// Ringmod for a signal and carrier of a few times full scale, like mixSmall.
inline int32_t RingmodSmall(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return a;
    return mixSmall(a, static_cast<int32_t>(roundShift<15>(static_cast<int64_t>(a) * b)), c);
}

// The crossfade of mix, rounded instead of truncated.
inline int32_t Reverb(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return a;
    return saturate32(roundDiv32767(static_cast<int64_t>(32767 - c) * a + static_cast<int64_t>(c) * b));
}

// The amplifier: Round(v x env / 32767).
inline int32_t amplify(int32_t v, int32_t env) {
    return saturate32(roundDiv32767(static_cast<int64_t>(v) * env));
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

// The same, with the gains remembered: the gain depends on |v| and d only, and while the
// knob rests the same few thousand magnitudes recur.
class DistortionGains {
public:
    static constexpr int32_t kMaxMagnitude = 65536;

    int32_t distort(int32_t v, int32_t d) {
        if (v == 0 || d == 0) return v;
        const int64_t a = v < 0 ? -static_cast<int64_t>(v) : v;
        if (a > kMaxMagnitude) return applyGain(v, distortionGain(v, d));
        Entry& e = entries_[a];
        if (e.d != d) {
            e.gain = distortionGain(v, d);
            e.d = d;
        }
        return applyGain(v, e.gain);
    }

private:
    struct Entry {
        float32 gain = 1.0f;
        int32_t d = 0;  // 0: not computed yet (d = 0 never gets here)
    };
    std::array<Entry, kMaxMagnitude + 1> entries_{};
};

// The master volume, (volume x v) / 32768 truncated toward zero, then the output limit.
inline int32_t outputLevel(int32_t v, int32_t volume) {
    int64_t out = static_cast<int64_t>(volume) * v / 32768;
    if (out > 32767) out = 32767;
    if (out < -32767) out = -32767;
    return static_cast<int32_t>(out);
}

}  // namespace korvane
