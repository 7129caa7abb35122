// The passes in lanes (LanePasses.inc), compiled twice: two lanes (SSE2, every x86-64
// processor) in korvane::lanes2, four (AVX2) in korvane::lanes4. The render loop picks one
// width when the engine is made (fourLanesAvailable()) and calls only these namespaces'
// functions, which take and give no vectors: nothing of one target's vectors crosses into the
// other's code.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/Filter.h"
#include "engine/Lanes.h"
#include "engine/SampleOps.h"

namespace korvane::lanes2 {
using D = __m128d;
#include "engine/LanePasses.inc"
}  // namespace korvane::lanes2

KORVANE_AVX2_BEGIN
namespace korvane::lanes4 {
using D = __m256d;
#include "engine/LanePasses.inc"
}  // namespace korvane::lanes4
KORVANE_AVX2_END

namespace korvane {

template <class Sample>
inline void LowPassFilter::runCoefficients(const int64_t* units, Sample* samples, int n, int32_t resonanceKnob,
                                           bool fourLanes) {
    if (n == 0) return;
    auto one = [&](int i) {
        if (units[i] != kGivenCoefficients) samples[i].k = coefficientsFromUnits(units[i], resonanceKnob);
    };
    if (!givenCoefficients_) [[likely]] {
        // Should any q lie near a float midpoint (rare), the run again, each sample with its guard.
        bool near = false;
        int i = fourLanes ? lanes4::coefficientsInLanes(units, samples, n, resonanceKnob, near)
                          : lanes2::coefficientsInLanes(units, samples, n, resonanceKnob, near);
        for (; i < n; ++i) one(i);
        if (near) [[unlikely]]
            for (int j = 0; j < n; ++j) one(j);
    } else {
        for (int i = 0; i < n; ++i) one(i);
    }
    givenCoefficients_ = false;
    setCoefficients(samples[n - 1].k);
    coeffResonance_ = -1;  // prepare's cut-off is not the one the coefficients are for
}

}  // namespace korvane
