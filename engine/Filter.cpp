#include "engine/Filter.h"

#include <cmath>

namespace korvane {

namespace {

// A single-precision store that reports a failure instead of storing it: an overflow, or an
// invalid result. (With the cut-off a hair below 10000 Hz f rounds to 1, g to 0 and q to
// infinity; equal first stages, as in silence, then give 0 x infinity. Stored, that NaN
// would stay in the stages for good and hold the output at full scale.)
inline bool storeFloat(float32& dst, extended value) {
    const float32 f = static_cast<float32>(value);
    if (!std::isfinite(f)) return false;
    dst = f;
    return true;
}

}  // namespace

constinit const CoefficientPairConstants kCoefficientPairConstants = {
    __m128i{0x4338000000000000, 0x4338000000000000},
    __m128d{0x1.8p52, 0x1.8p52},
    __m128d{0x1p-20, 0x1p-20},
    __m128d{50.0, 50.0},
    __m128d{10000.0, 10000.0},
    __m128d{9990.0, 9990.0},
    __m128d{0.0001, 0.0001},
    __m128d{1.0, 1.0},
    __m128{1.0f, 1.0f, 1.0f, 1.0f},
    __m128i{0x1FFFFFFF1FFFFFFF, 0x1FFFFFFF1FFFFFFF},
    __m128i{0x0FFFFFF80FFFFFF8, 0x0FFFFFF80FFFFFF8},
    __m128i{static_cast<long long>(0x8000000080000000ull), static_cast<long long>(0x8000000080000000ull)},
    // 16 with its sign flipped, plus one: "greater than" is then "at most 16".
    __m128i{static_cast<long long>(0x8000001180000011ull), static_cast<long long>(0x8000001180000011ull)},
};

// See quickStages: half of a float's last place in a double's bits, and the bits above the 29 it
// rounds off; then the tests' masks, and the high words' range [2^-126, 2^16 - 2^-4) moved to
// start at INT32_MIN, with its last value there.
constinit const QuickStageConstants kQuickStageConstants = {
    __m128i{0x10000000, 0x10000000},
    __m128i{static_cast<long long>(0xFFFFFFFFE0000000ull), static_cast<long long>(0xFFFFFFFFE0000000ull)},
    __m128i{0x1FFFFFFF1FFFFFFF, 0x1FFFFFFF1FFFFFFF},
    __m128i{0x1000000010000000, 0x1000000010000000},
    __m128i{0x7FFFFFFF7FFFFFFF, 0x7FFFFFFF7FFFFFFF},
    __m128i{0x47F0000047F00000, 0x47F0000047F00000},
    __m128i{static_cast<long long>(0x88DFFFFD88DFFFFDull), static_cast<long long>(0x88DFFFFD88DFFFFDull)},
};

// ---- the definition, in extended arithmetic ----

extended LowPassFilter::cutoff(const FilterInputs& in) {
    const float32 m = static_cast<float32>((static_cast<extended>(in.matrixAmount) / 128.0L) *
                                           ((static_cast<extended>(in.matrixSource) + 32768.0L) / 65536.0L));
    FiltEnvMod = static_cast<extended>(in.filtEnvOut) * (static_cast<extended>(in.envModKnob) / 32768.0L);
    envModProduct_ = static_cast<int64_t>(in.filtEnvOut) * in.envModKnob;
    const int64_t k = trackedHz(in.osc1Freq, in.trackKnob);
    extended c = static_cast<extended>(15 * static_cast<int64_t>(in.cutoffKnob) + k) + FiltEnvMod * 100.0L +
                 static_cast<extended>(m) * 5000.0L;
    if (c > 20000.0L) c = 20000.0L;
    if (!(c >= 50.0L)) c = 50.0L;
    if (c >= 10000.0L) c = 9990.0L;
    return c;
}

int32_t LowPassFilter::runStagesCarefully(float32 x, int32_t filterType, const FilterCoefficients& k) {
    const double f = k.f, g = k.g, q = k.q;
    // A plain stage from its two exact products: decided by its bound, or exact.
    auto plain = [](double a, double c, float32& out) {
        const double r = a + c;
        return stageDecides({r, 2.3e-16 * std::fabs(r)}, out) ||
               (exactSum(a, c) && std::fabs(out) <= 3.40282347e38f);
    };
    float32 n1, n2, n3 = 0, n4 = 0;
    if (!stageDecides(feedbackStage(g, FilterStage1, FilterStage2, q, x, f), n1) ||
        !plain(g * FilterStage2, f * n1, n2) ||
        (filterType == 1 && (!plain(g * FilterStage3, f * n2, n3) || !plain(g * FilterStage4, f * n3, n4))))
        return runStagesExtended(x, filterType, k);
    FilterStage1 = n1;
    FilterStage2 = n2;
    float32 y = n2;
    if (filterType == 1) {
        FilterStage3 = n3;
        FilterStage4 = n4;
        y = n4;
    }
    // y is a float: y x 32768 is exact in double, and so is its rounding below 2^62.
    const double scaled = static_cast<double>(y) * 32768.0;
    const int64_t out = std::fabs(scaled) < 4e18 ? roundEvenDouble(scaled) : INT64_MAX;
    if (out < INT32_MIN || out > INT32_MAX) return filterFullScale(y);
    return static_cast<int32_t>(out);
}

int32_t LowPassFilter::runStagesExtended(float32 x, int32_t filterType, const FilterCoefficients& k) {
    const extended f = k.f, g = k.g, q = k.q;
    extended last = x;
    if (!storeFloat(FilterStage1,
                    g * FilterStage1 + ((static_cast<extended>(FilterStage1) - FilterStage2) * q + x) * f))
        return filterFullScale(static_cast<double>(last));
    if (!storeFloat(FilterStage2, g * FilterStage2 + f * FilterStage1))
        return filterFullScale(static_cast<double>(last));
    extended y = FilterStage2;
    last = y;
    if (filterType == 1) {
        if (!storeFloat(FilterStage3, g * FilterStage3 + f * y))
            return filterFullScale(static_cast<double>(last));
        if (!storeFloat(FilterStage4, g * FilterStage4 + f * FilterStage3))
            return filterFullScale(static_cast<double>(last));
        y = FilterStage4;
        last = y;
    }
    const extended out = std::rint(y * 32768.0L);
    if (!(out >= -2147483648.0L && out <= 2147483647.0L)) return filterFullScale(static_cast<double>(last));
    return static_cast<int32_t>(out);
}

int32_t LowPassFilter::processExtended(int32_t v, const FilterInputs& in) {
    setCoefficients(filterCoefficientsExtended(cutoff(in), in.resonanceKnob));
    coeffResonance_ = -1;
    return runStagesExtended(static_cast<float32>(static_cast<extended>(v) / 65536.0L), in.filterType,
                             {FilterF, FilterOneMinusF, FilterFeedback});
}

}  // namespace korvane
