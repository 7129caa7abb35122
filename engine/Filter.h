#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/FastMath.h"
#include "engine/Numeric.h"

namespace korvane {

// What the cut-off is made of in one sample.
struct FilterInputs {
    int32_t cutoffKnob;     // MMWheel19, 1..999
    int32_t resonanceKnob;  // MMWheel20, 1..950
    int32_t envModKnob;     // MMWheel21, 0..64
    int32_t trackKnob;      // MMWheel22, 0..128
    int32_t matrixAmount;   // MMWheel40, 0..127
    int32_t matrixSource;   // ModSource[ModSelCutoff]
    int32_t filtEnvOut;     // FiltEnvOut
    extended osc1Freq;      // Osc1Freq after glide
    int32_t filterType;     // 0 two-pole, 1 four-pole
};

// f = float(c x 0.0001), g = float(1 - f), q = float((1 / g + 1) x (resonance x 0.001)).
struct FilterCoefficients {
    float32 f, g, q;
};
// As defined, in extended arithmetic.
FilterCoefficients filterCoefficientsExtended(extended c, int32_t resonanceKnob);
// The same values from double arithmetic where its error bound decides each float: f is
// within 2e-16 (relative) of the extended product, 1 - f is exact before its one rounding
// (in float as in extended), and q's four roundings keep it within 5e-16.
inline FilterCoefficients filterCoefficients(double c, int32_t resonanceKnob) {
    FilterCoefficients k;
    if (!safeToFloat(c * 0.0001, k.f)) return filterCoefficientsExtended(c, resonanceKnob);
    k.g = 1.0f - k.f;
    if (!safeToFloat((1.0 / k.g + 1.0) * (resonanceKnob * 0.001), k.q))
        return filterCoefficientsExtended(c, resonanceKnob);
    return k;
}

// The sample of a failed filter block: full scale with the sign of the last value produced.
inline int32_t filterFullScale(double last) { return last >= 0 ? 32768 : -32768; }

// A stage's value in double, with a bound on its distance from the extended evaluation.
struct StageValue {
    double r, bound;
};
// Stage 1, g s1 + ((s1 - s2) q + x) f: g s1 is exact (two floats), and the evaluation is
// within 5u (|g s1| + |f| (|t| + |x|)) of the exact value, u = 2^-53, t = (s1 - s2) q; the
// extended one within the same with 2^-64; 1e-15 times that sum bounds their distance.
inline StageValue feedbackStage(double g, double s1, double s2, double q, double x, double f) {
    const double a = g * s1, t = (s1 - s2) * q;
    return {a + (t + x) * f, 1e-15 * (std::fabs(a) + (std::fabs(t) + std::fabs(x)) * f)};
}
// The other stages, g s + f y: both products are exact, so the sum is rounded once, within
// 2^-53 of its magnitude in double and 2^-64 in extended.
inline StageValue plainStage(double g, double s, double f, double y) {
    const double r = g * s + f * y;
    return {r, 2.3e-16 * std::fabs(r)};
}
// Whether everything within the bound rounds to the same finite float: then that float is
// the extended result's too, and storing it does not overflow. out: the float of r.
inline bool stageDecides(StageValue v, float32& out) {
    out = static_cast<float32>(v.r);
    const float32 lo = static_cast<float32>(v.r - v.bound);
    return (lo == static_cast<float32>(v.r + v.bound)) & (std::fabs(lo) <= 3.40282347e38f);
}
// Undecided plain stages are mostly exact: with "round" coefficients (f = 0.75, g = 0.25)
// g s + f y often lands exactly on a float midpoint. A sum computed without error is the
// extended one too, and its float (ties to even) the same. Two-sum gives the sum's rounding
// error exactly.
inline bool exactSum(double a, double b) {
    const double r = a + b, bb = r - a;
    return (a - (r - bb)) + (b - bb) == 0.0;
}
// The stages as defined, in extended arithmetic.
float32 feedbackStageExtended(float32 g, float32 s1, float32 s2, float32 q, float32 x, float32 f);
float32 plainStageExtended(float32 g, float32 s, float32 f, float32 y);

// The resonant low-pass: two one-pole sections with feedback, and two more for the 4-pole mode,
// all in single precision with extended intermediates.
//
// process() gives the results of that definition (processExtended) computed mostly in double:
// the cut-off is exact in double for inputs in the knobs' ranges, and each float it stores is
// taken from a double evaluation only when a bound on that evaluation's distance from the
// extended one shows both round to the same float (or the double sum is exact); otherwise
// the sample's block runs in extended.
class LowPassFilter {
public:
    // Filters one sample. On an arithmetic failure the failing store is skipped and the
    // sample becomes full scale with the sign of the last value produced.
    [[gnu::always_inline]] int32_t process(int32_t v, const FilterInputs& in) {
        prepare(in);
        return runStages(input(v), in.filterType, {FilterF, FilterOneMinusF, FilterFeedback});
    }
    // The definition, in extended arithmetic: what process() is proven against.
    int32_t processExtended(int32_t v, const FilterInputs& in);

    // process() in two parts. prepare: the cut-off and coefficients, which do not depend on
    // the sample (the render loop computes them ahead of the mixes); stores FiltEnvMod and
    // the coefficients.
    [[gnu::always_inline]] void prepare(const FilterInputs& in) {
        prepare(in.cutoffKnob, in.resonanceKnob, in.envModKnob, in.trackKnob, in.matrixAmount,
                in.matrixSource, in.filtEnvOut, in.osc1Freq);
    }
    [[gnu::always_inline]] void prepare(int32_t cutoffKnob, int32_t resonanceKnob, int32_t envModKnob,
                                        int32_t trackKnob, int32_t matrixAmount, int32_t matrixSource,
                                        int32_t filtEnvOut, const extended& osc1Freq);
    // runStages: the stages on one input (input(v)) with the coefficients prepared for its
    // sample (the render loop runs them a chunk later, in a pass of their own).
    [[gnu::always_inline]] int32_t runStages(float32 x, int32_t filterType, const FilterCoefficients& k);
    // The stages' input for a sample: v / 65536, exact in double as in extended, one rounding.
    static float32 input(int32_t v) { return static_cast<float32>(static_cast<double>(v) * (1.0 / 65536.0)); }

    // The cut-off in Hz after its limits, in extended arithmetic; also stores FiltEnvMod.
    extended cutoff(const FilterInputs& in);

    float32 FilterF = 0, FilterOneMinusF = 0, FilterFeedback = 0;
    float32 FilterStage1 = 0, FilterStage2 = 0, FilterStage3 = 0, FilterStage4 = 0;
    extended FiltEnvMod = 0;

private:
    bool cutoffExact(int32_t cutoffKnob, int32_t envModKnob, int32_t trackKnob, int32_t matrixAmount,
                     int32_t matrixSource, int32_t filtEnvOut, const extended& osc1Freq, double& c);
    void setCoefficients(const FilterCoefficients& k) {
        FilterF = k.f;
        FilterOneMinusF = k.g;
        FilterFeedback = k.q;
    }
    // Stage 1 by its bound; each plain stage by its bound or by being exact.
    static bool decidedOrExact(StageValue v1, double a2, double c2, double a3, double c3, double a4,
                               double c4, int32_t filterType);
    // stageDecides for four values at once.
    static bool allDecided(StageValue v1, StageValue v2, StageValue v3, StageValue v4);
    int32_t runStagesExtended(float32 x, int32_t filterType, const FilterCoefficients& k);

    // Key tracking changes only with the note or the knob: Round(Osc1Freq x 2 x knob x pi / 128).
    int64_t trackedHz(const extended& osc1Freq, int32_t knob) {
        if (std::memcmp(&osc1Freq, &trackFreq_, 10) != 0 || knob != trackKnob_) {
            std::memcpy(&trackFreq_, &osc1Freq, sizeof trackFreq_);
            trackKnob_ = knob;
            trackHz_ = keyTrackingHz(osc1Freq, knob);
        }
        return trackHz_;
    }
    extended trackFreq_ = -1;
    int32_t trackKnob_ = -1;
    int64_t trackHz_ = 0;

    int64_t envModProduct_ = 0;  // FiltEnvMod's, as FiltEnvOut x env-mod

    // The coefficients change only with the cut-off and the resonance knob.
    double coeffCutoff_ = -1;
    int32_t coeffResonance_ = -1;
    FilterCoefficients coeff_{0, 0, 0};
};

inline void LowPassFilter::prepare(int32_t cutoffKnob, int32_t resonanceKnob, int32_t envModKnob,
                                   int32_t trackKnob, int32_t matrixAmount, int32_t matrixSource,
                                   int32_t filtEnvOut, const extended& osc1Freq) {
    double c;
    if (!cutoffExact(cutoffKnob, envModKnob, trackKnob, matrixAmount, matrixSource, filtEnvOut, osc1Freq,
                     c)) {
        setCoefficients(
            filterCoefficientsExtended(cutoff({cutoffKnob, resonanceKnob, envModKnob, trackKnob, matrixAmount,
                                               matrixSource, filtEnvOut, osc1Freq, 0}),
                                       resonanceKnob));
        coeffCutoff_ = -1;
        return;
    }
    if (c != coeffCutoff_ || resonanceKnob != coeffResonance_) {
        coeff_ = filterCoefficients(c, resonanceKnob);
        coeffCutoff_ = c;
        coeffResonance_ = resonanceKnob;
    }
    setCoefficients(coeff_);
}

// The cut-off in double, exact when every term is a multiple of 2^-23 below 2^28 (always for
// inputs in the knobs' ranges): false when the inputs are beyond that. Stores FiltEnvMod.
inline bool LowPassFilter::cutoffExact(int32_t cutoffKnob, int32_t envModKnob, int32_t trackKnob,
                                       int32_t matrixAmount, int32_t matrixSource, int32_t filtEnvOut,
                                       const extended& osc1Freq, double& c) {
    // m = a / 128 x (s + 32768) / 65536 = n / 2^23; FiltEnvMod = p / 2^15.
    const int64_t n = static_cast<int64_t>(matrixAmount) * (static_cast<int64_t>(matrixSource) + 32768);
    const int64_t p = static_cast<int64_t>(filtEnvOut) * envModKnob;
    if (p != envModProduct_) {
        envModProduct_ = p;
        FiltEnvMod = static_cast<extended>(p) * (1.0L / 32768.0L);
    }
    const int64_t a = 15 * static_cast<int64_t>(cutoffKnob) + trackedHz(osc1Freq, trackKnob);
    constexpr uint64_t kLimit = uint64_t{1} << 24;
    if (static_cast<uint64_t>(n + kLimit) > 2 * kLimit || static_cast<uint64_t>(p + kLimit) > 2 * kLimit ||
        static_cast<uint64_t>(a + kLimit) > 2 * kLimit)
        return false;
    const float32 m = static_cast<float32>(n) * 0x1p-23f;
    c = static_cast<double>(a) + static_cast<double>(p) * (100.0 / 32768.0) + static_cast<double>(m) * 5000.0;
    if (c > 20000.0) c = 20000.0;
    if (!(c >= 50.0)) c = 50.0;
    if (c >= 10000.0) c = 9990.0;
    return true;
}

// Every stage in double from the stored floats; should any value to store be undecided or
// overflow, the whole block runs as defined, in extended, from the same state: nothing has
// been stored yet.
inline int32_t LowPassFilter::runStages(float32 x, int32_t filterType, const FilterCoefficients& k) {
    const double f = k.f, g = k.g, q = k.q;
    const double s2 = FilterStage2;
    const StageValue v1 = feedbackStage(g, FilterStage1, s2, q, x, f);
    const auto n1 = static_cast<float32>(v1.r);
    const StageValue v2 = plainStage(g, s2, f, n1);
    const auto n2 = static_cast<float32>(v2.r);
    StageValue v3 = v2, v4 = v2;
    float32 n3 = 0, n4 = 0, y = n2;
    if (filterType == 1) {
        v3 = plainStage(g, FilterStage3, f, n2);
        n3 = static_cast<float32>(v3.r);
        v4 = plainStage(g, FilterStage4, f, n3);
        n4 = static_cast<float32>(v4.r);
        y = n4;
    }
    if (!allDecided(v1, v2, v3, v4) &&
        !decidedOrExact(v1, g * s2, f * static_cast<double>(n1), g * static_cast<double>(FilterStage3),
                        f * static_cast<double>(n2), g * static_cast<double>(FilterStage4),
                        f * static_cast<double>(n3), filterType))
        return runStagesExtended(x, filterType, k);
    FilterStage1 = n1;
    FilterStage2 = n2;
    if (filterType == 1) {
        FilterStage3 = n3;
        FilterStage4 = n4;
    }
    // y is a float: y x 32768 is exact in double, and so is its rounding below 2^62.
    const double scaled = static_cast<double>(y) * 32768.0;
    const int64_t out = std::fabs(scaled) < 4e18 ? roundEvenDouble(scaled) : INT64_MAX;
    if (out < INT32_MIN || out > INT32_MAX) return filterFullScale(y);
    return static_cast<int32_t>(out);
}

inline bool LowPassFilter::allDecided(StageValue v1, StageValue v2, StageValue v3, StageValue v4) {
#if defined(__SSE2__)
    const __m128 lo = _mm_movelh_ps(_mm_cvtpd_ps(_mm_set_pd(v2.r - v2.bound, v1.r - v1.bound)),
                                    _mm_cvtpd_ps(_mm_set_pd(v4.r - v4.bound, v3.r - v3.bound)));
    const __m128 hi = _mm_movelh_ps(_mm_cvtpd_ps(_mm_set_pd(v2.r + v2.bound, v1.r + v1.bound)),
                                    _mm_cvtpd_ps(_mm_set_pd(v4.r + v4.bound, v3.r + v3.bound)));
    const __m128 magnitude = _mm_and_ps(lo, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
    const __m128 ok = _mm_and_ps(_mm_cmpeq_ps(lo, hi), _mm_cmple_ps(magnitude, _mm_set1_ps(3.40282347e38f)));
    return _mm_movemask_ps(ok) == 0xF;
#else
    float32 unused;
    return stageDecides(v1, unused) && stageDecides(v2, unused) && stageDecides(v3, unused) &&
           stageDecides(v4, unused);
#endif
}

inline bool LowPassFilter::decidedOrExact(StageValue v1, double a2, double c2, double a3, double c3,
                                          double a4, double c4, int32_t filterType) {
    float32 v;
    if (!stageDecides(v1, v)) return false;
    auto plain = [&v](double a, double c) {
        const double r = a + c;
        return stageDecides({r, 2.3e-16 * std::fabs(r)}, v) ||
               (exactSum(a, c) && std::fabs(v) <= 3.40282347e38f);
    };
    return plain(a2, c2) && (filterType != 1 || (plain(a3, c3) && plain(a4, c4)));
}

}  // namespace korvane
