// The two powers the render loop needs every sample, computed in double where that provably
// gives the same single-precision result as the extended computation, and in extended otherwise.
#pragma once

#include <cstdint>

#include "engine/Numeric.h"

namespace korvane {

// float32(2^(source x (amount / 511) / 32768)): the oscillator FM factor.
float32 fmFactor(int32_t source, int32_t amount);
// The reference: the same in extended arithmetic.
float32 fmFactorExtended(int32_t source, int32_t amount);

// float32(|v / 32768|^(-d / 1000)) for v != 0: the distortion gain.
float32 distortionGain(int32_t v, int32_t d);
float32 distortionGainExtended(int32_t v, int32_t d);

}  // namespace korvane
