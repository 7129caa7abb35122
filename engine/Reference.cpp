/*
 * Works out the voice's pitch, distortion and filter values in 80-bit extended arithmetic, without
 * shared state, rounding to the result type only at the end of each formula.
 */
#include "engine/Reference.h"

#include <cmath>

#include "engine/FastMath.h"

namespace korvane {

float32 fmFactorExtended(int32_t source, int32_t amount) {
    // Source 32768 with amount 511 gives 2, one octave up; a source of 0 gives 1.
    return static_cast<float32>(
        std::exp2(static_cast<extended>(source) * (static_cast<extended>(amount) / 511.0L) / 32768.0L));
}

float32 distortionGainExtended(int32_t v, int32_t d) {
    // With v = 8192 and d = 500 this is 0.25 to the power -0.5, a gain of 2.
    return static_cast<float32>(
        std::pow(std::fabs(static_cast<extended>(v) / 32768.0L), -(static_cast<extended>(d) / 1000.0L)));
}

int32_t phaseIncrementExtended(extended freq, float32 octave, float32 semitone, float32 fm) {
    extended f = freq * octave * semitone * fm;
    if (f > 20000.0L) f = 20000.0L;
    // Written as a negation so that a NaN also becomes 5.
    if (!(f >= 5.0L)) f = 5.0L;
    return static_cast<int32_t>(roundEvenExtended(f * 1073741824.0L / 44100.0L));
}

int64_t keyTrackingHzExtended(extended freq, int32_t knob) {
    return roundEvenExtended(freq * 2.0L * static_cast<extended>(knob) * kPi / 128.0L);
}

float32 feedbackStageExtended(float32 g, float32 s1, float32 s2, float32 q, float32 x, float32 f) {
    return static_cast<float32>(static_cast<extended>(g) * s1 +
                                ((static_cast<extended>(s1) - s2) * q + x) * f);
}

float32 plainStageExtended(float32 g, float32 s, float32 f, float32 y) {
    return static_cast<float32>(static_cast<extended>(g) * s + static_cast<extended>(f) * y);
}

FilterCoefficients filterCoefficientsExtended(extended c, int32_t resonanceKnob) {
    FilterCoefficients k;
    k.f = static_cast<float32>(c * 0.0001L);
    // g starts from f already rounded to float, and q from the rounded g, so the order affects the
    // last bits.
    k.g = static_cast<float32>(1.0L - static_cast<extended>(k.f));
    k.q = static_cast<float32>((1.0L / static_cast<extended>(k.g) + 1.0L) *
                               (static_cast<extended>(resonanceKnob) * 0.001L));
    return k;
}

}  // namespace korvane
