// The voice's real-valued operations as defined, in extended arithmetic: the one reference that
// every fast form is proven against (tests/engine, exhaustively where the inputs can be
// enumerated), and what a fast form falls back to where its guard cannot decide.
#pragma once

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

}  // namespace korvane
