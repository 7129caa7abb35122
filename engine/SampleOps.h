// The integer sample operations of the voice. Products are formed in 64 bits so that a filter
// overshoot far beyond full scale cannot overflow them.
#pragma once

#include <cstdint>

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

}  // namespace korvane
