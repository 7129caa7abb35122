// Tempo and gate as sample counts. Each is the exact rational value rounded once, halves to even,
// so n steps last exactly n step lengths and nothing drifts.
#pragma once

#include <cstdint>

#include "engine/Numeric.h"

namespace korvane {

// A step is a sixteenth note: 15000 / tempo whole milliseconds, then 44.1 samples a millisecond.
inline int32_t stepSamplesForTempo(int32_t tempo) {
    const int64_t stepMs = roundDiv(15000, tempo);
    return static_cast<int32_t>(roundDiv(stepMs * 441, 10));
}

// The gate point as the fraction gate / 32768 of the step; the product needs 64 bits at tempo 1.
inline int32_t gateSamplesFor(int32_t gate, int32_t stepSamples) {
    return static_cast<int32_t>(roundDiv(static_cast<int64_t>(gate) * stepSamples, 32768));
}

}  // namespace korvane
