// The voice's operations as defined: the real-valued ones in extended arithmetic, the integer
// ones in 64 bits with exact division. The one reference that every fast form is proven against
// (tests/engine, exhaustively where the inputs can be enumerated), and what a fast form falls
// back to where its guard cannot decide.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/Numeric.h"

namespace korvane {

// float32(2^(source x (amount / 511) / 32768)): the oscillator FM factor.
float32 fmFactorExtended(int32_t source, int32_t amount);

// float32(|v / 32768|^(-d / 1000)) for v != 0: the distortion gain.
float32 distortionGainExtended(int32_t v, int32_t d);
// Round(v x R), R the gain above: the distortion (v = 0 stays 0).
inline int32_t distortExtended(int32_t v, int32_t d) {
    if (v == 0 || d == 0) return v;
    return static_cast<int32_t>(roundEven(static_cast<extended>(v) * distortionGainExtended(v, d)));
}

// Round(f x 2^30 / 44100), f = freq x octave x semitone x fm held to 5 .. 20000 Hz: an
// oscillator's phase increment.
int32_t phaseIncrementExtended(extended freq, float32 octave, float32 semitone, float32 fm);

// Round(freq x 2 x knob x pi / 128): the filter's key tracking in Hz.
int64_t keyTrackingHzExtended(extended freq, int32_t knob);

// f = float(c x 0.0001), g = float(1 - f), q = float((1 / g + 1) x (resonance x 0.001)).
struct FilterCoefficients {
    float32 f, g, q;
};
FilterCoefficients filterCoefficientsExtended(extended c, int32_t resonanceKnob);

// The filter's stages: the first g s1 + ((s1 - s2) q + x) f, the others g s + f y.
float32 feedbackStageExtended(float32 g, float32 s1, float32 s2, float32 q, float32 x, float32 f);
float32 plainStageExtended(float32 g, float32 s, float32 f, float32 y);

// ---- the integer sample operations: sums and products in 64 bits (no operand of 32 bits can
// overflow them), quotients exact, results held to the 32-bit range ----

// A crossfade position c with its complement 32767 - c, taken once for many samples.
struct Crossfade {
    int32_t c, rest;
};
constexpr Crossfade crossfade(int32_t c) { return {c, 32767 - c}; }

// (32767 - c) a + c b, the crossfades' sum: 32767 a + c (b - a).
inline int64_t crossfadeSum(int32_t a, int32_t b, int32_t c) {
    return static_cast<int64_t>(32767 - c) * a + static_cast<int64_t>(c) * b;
}

// Crossfade from a (c = 0) to b (c = 32767), truncated toward zero.
inline int32_t mix(int32_t a, int32_t b, int32_t c) { return saturate32(crossfadeSum(a, b, c) / 32767); }

// The same crossfade, rounded (the divisor is odd: the quotient is never a half).
inline int32_t Reverb(int32_t a, int32_t b, int32_t c) { return saturate32(roundDiv32767(crossfadeSum(a, b, c))); }

// Crossfade from the signal a toward its ring product with the carrier b, Round(a b / 32768).
inline int32_t Ringmod(int32_t a, int32_t b, int32_t c) {
    return mix(a, saturate32(roundDiv(static_cast<int64_t>(a) * b, 32768)), c);
}

// The voice's mixes for one sample: the two oscillators at the mixer's amount (its knob plus
// Round(source x amount / 128), held to 0..32767), the ring modulator (signal and carrier) and
// the noise level.
struct VoiceMix {
    int32_t mixerAmount, mixKnob;
    Crossfade ring, noise;
};
inline int32_t voiceMix(const VoiceMix& m, int32_t s1, int32_t s2, int32_t noise, int32_t mixerSource,
                        int32_t ringSource) {
    const int64_t amount =
        std::clamp<int64_t>(roundDiv(static_cast<int64_t>(mixerSource) * m.mixerAmount, 128) + m.mixKnob, 0, 32767);
    const int32_t v = Ringmod(mix(s1, s2, static_cast<int32_t>(amount)), ringSource, m.ring.c);
    return mix(v, noise, m.noise.c);
}

// The variable pulse (wave 5): +32767 up to its width, the knob + Round(s a / 2048) held to
// floor .. 29491, then -32767. With the source within +-32768 and the amount and knob in their
// ranges, the width stays far inside 32 bits. (The voice takes it one sample at a time where the
// same sample reads the oscillator back: roundShift is that rounding in two instructions.)
inline int32_t pulse(uint32_t phase, int32_t pwSource, int32_t pwAmount, int32_t pwKnob, int32_t pwFloor) {
    const int32_t width =
        std::clamp(static_cast<int32_t>(roundShift<11>(static_cast<int64_t>(pwSource) * pwAmount)) + pwKnob,
                   pwFloor, 29491);
    return width >= static_cast<int32_t>(phase >> 15) ? 32767 : -32767;
}

}  // namespace korvane
