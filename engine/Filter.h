#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/FastMath.h"
#include "engine/Lanes.h"
#include "engine/Numeric.h"
#include "engine/Reference.h"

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

// Whether the double r, at least 2^-126 in magnitude, lies within `units` of its last place
// of a midpoint between two floats. In that range a float keeps the top 23 of r's 52
// fraction bits, so a midpoint has a 1 and 28 zeros below them. Every value within that
// distance of a double not near one rounds to the double's float: powers of two, where the
// units change, are far from midpoints. (Beyond the floats, from 2^128 on, the answer is
// no, and r and its neighbours all round to infinity.)
inline bool nearFloatMidpoint(double r, uint32_t units) {
    const uint32_t low = static_cast<uint32_t>(std::bit_cast<uint64_t>(r)) & 0x1FFFFFFFu;
    return low - (0x10000000u - units) <= 2 * units;
}
// The same test for a double of any magnitude: below 2^-126 (0 included) it answers yes.
inline bool nearFloatMidpointOrTiny(double r, uint32_t units) {
    return nearFloatMidpoint(r, units) || (std::bit_cast<uint64_t>(r) << 1) < (uint64_t{1023 - 126} << 53);
}

// The same values from double arithmetic, for a cut-off c that is a multiple of 2^-20 in
// [50, 10000) (every cut-off the knobs can give).
//
// f needs no guard: c x 10^-4 lies at least 2^-25 / 625 (relative, 5e-11) from every float
// midpoint. (With c = k 2^-20 and f in [2^-j, 2^(1-j)), j >= 1, a midpoint is an odd multiple
// of 2^-(24+j), and c x 10^-4 minus one is 2^-(24+j) (k 2^j - 625 odd) / 625: never 0, since
// 625 odd is odd.) The double product and the extended one are within 3e-16 of c x 10^-4,
// so both round to that float. 1 - f is exact before its one rounding (in float as in
// extended), and q's four roundings keep it within 5e-16 of the extended value: the guard
// decides q unless the double lies within 8 of its units of a float midpoint (q is at least
// 0.002, or infinite when f rounds to 1).
inline FilterCoefficients filterCoefficients(double c, int32_t resonanceKnob) {
    FilterCoefficients k;
    k.f = static_cast<float32>(c * 0.0001);
    k.g = 1.0f - k.f;
    const double q = (1.0 / k.g + 1.0) * (resonanceKnob * 0.001);
    k.q = static_cast<float32>(q);
    if (nearFloatMidpoint(q, 8)) return filterCoefficientsExtended(c, resonanceKnob);
    return k;
}

// The coefficients for a cut-off of units x 2^-20 Hz before its limits (prepare's fast path):
// held to 20000, raised to 50, then 10000 and up (20000 too) become 9990. |units| < 2^53, so
// the cut-off is exact in double.
inline FilterCoefficients coefficientsFromUnits(int64_t units, int32_t resonanceKnob) {
    double c = static_cast<double>(units) * 0x1p-20;
    if (c < 50.0) c = 50.0;
    if (c >= 10000.0) c = 9990.0;
    return filterCoefficients(c, resonanceKnob);
}

// The values coefficientPair computes with, defined out of line so that each is one operand.
struct CoefficientPairConstants {
    __m128i unitsBias;  // 2^52 + 2^51 as a double's bits: added to an integer below 2^51
    __m128d unitsOffset, unitScale, low, high, highValue, fScale, one;
    __m128 oneFloat;
    __m128i midpointMask, midpointOffset, sign, nearLimit;
};
extern const CoefficientPairConstants kCoefficientPairConstants;

// The coefficients' computation in lanes (see Lanes.h): two, with these constants, or four.
// nearFloatMidpoint(r, 8) for each lane of r: for two, all bits set in 32-bit lane 0 (r's lane
// 0) or 2 (its lane 1) where it answers yes; for four, in the 64-bit lanes.
// (low & 0x1FFFFFFF) - (2^28 - 8) <= 16 unsigned: for two a signed compare with both sides'
// signs flipped.
inline __m128i nearFloatMidpoints(__m128d r) {
    const CoefficientPairConstants& k = kCoefficientPairConstants;
    const __m128i low = _mm_sub_epi32(_mm_and_si128(_mm_castpd_si128(r), k.midpointMask), k.midpointOffset);
    return _mm_cmpgt_epi32(k.nearLimit, _mm_xor_si128(low, k.sign));
}
// Units below 2^51 in magnitude as doubles: the integer plus 2^52 + 2^51 (in the bits) is that
// double exactly, and so is its difference from 2^52 + 2^51.
[[gnu::always_inline]] inline __m128d unitsAsDoubles(__m128i units) {
    const CoefficientPairConstants& k = kCoefficientPairConstants;
    return _mm_sub_pd(_mm_castsi128_pd(_mm_add_epi64(units, k.unitsBias)), k.unitsOffset);
}
// f, g and q (the floats lanesFloats gives for the lanes D) into each lane's coefficients,
// at(lane).
template <class At>
[[gnu::always_inline]] inline void storeCoefficients(__m128d, __m128 f, __m128 g, __m128 q, At at) {
    const __m128 fg = _mm_unpacklo_ps(f, g);
    _mm_storel_pi(reinterpret_cast<__m64*>(&at(0).f), fg);
    _mm_storeh_pi(reinterpret_cast<__m64*>(&at(1).f), fg);
    _mm_store_ss(&at(0).q, q);
    _mm_store_ss(&at(1).q, _mm_shuffle_ps(q, q, _MM_SHUFFLE(1, 1, 1, 1)));
}

// The same for four lanes (AVX2); nearFloatMidpoints answers in the 64-bit lanes, with the same
// test on them.
KORVANE_AVX2_BEGIN
[[gnu::always_inline]] inline __m256i nearFloatMidpoints(__m256d r) {
    const __m256i low =
        _mm256_sub_epi64(_mm256_and_si256(_mm256_castpd_si256(r), _mm256_set1_epi64x(0x1FFFFFFF)),
                         _mm256_set1_epi64x(0x0FFFFFF8));
    return _mm256_cmpgt_epi64(
        _mm256_set1_epi64x(static_cast<int64_t>(0x8000000000000011ull)),
        _mm256_xor_si256(low, _mm256_set1_epi64x(static_cast<int64_t>(0x8000000000000000ull))));
}
[[gnu::always_inline]] inline __m256d unitsAsDoubles(__m256i units) {
    return _mm256_sub_pd(_mm256_castsi256_pd(_mm256_add_epi64(units, _mm256_set1_epi64x(0x4338000000000000))),
                         _mm256_set1_pd(0x1.8p52));
}
template <class At>
[[gnu::always_inline]] inline void storeCoefficients(__m256d, __m128 f, __m128 g, __m128 q, At at) {
    const __m128 low = _mm_unpacklo_ps(f, g), high = _mm_unpackhi_ps(f, g);
    _mm_storel_pi(reinterpret_cast<__m64*>(&at(0).f), low);
    _mm_storeh_pi(reinterpret_cast<__m64*>(&at(1).f), low);
    _mm_storel_pi(reinterpret_cast<__m64*>(&at(2).f), high);
    _mm_storeh_pi(reinterpret_cast<__m64*>(&at(3).f), high);
    _mm_store_ss(&at(0).q, q);
    at(1).q = _mm_cvtss_f32(_mm_shuffle_ps(q, q, _MM_SHUFFLE(1, 1, 1, 1)));
    at(2).q = _mm_cvtss_f32(_mm_shuffle_ps(q, q, _MM_SHUFFLE(2, 2, 2, 2)));
    at(3).q = _mm_cvtss_f32(_mm_shuffle_ps(q, q, _MM_SHUFFLE(3, 3, 3, 3)));
}
KORVANE_AVX2_END


// The filter envelope's level as the cut-off takes it from a note at full velocity: as it is.
struct FullLevel {
    int32_t operator()(int32_t level) const { return level; }
};

KORVANE_AVX2_BEGIN
namespace lanes4 {
// LowPassFilter::cutoffUnitsRun's samples 1, 2, ... at full level, four at a time: units[i] =
// fixed + 3200 p with p = after[i - 1] x envModKnob, every p + 2^24 ORed into ranges; gives the
// first sample not done (fewer than four are left). p is exact, the product of two 32-bit
// integers; its multiple takes p's low 32 bits, which are p wherever the range test passes.
inline int cutoffUnitsLanes(const int32_t* after, int32_t envModKnob, int64_t fixed, int n, int64_t* units,
                            int64_t& ranges) {
    const __m256i e = _mm256_set1_epi64x(envModKnob), base = _mm256_set1_epi64x(fixed);
    const __m256i scale = _mm256_set1_epi64x(3200), limit = _mm256_set1_epi64x(int64_t{1} << 24);
    __m256i r = _mm256_setzero_si256();
    int i = 1;
    for (; i + 4 <= n; i += 4) {
        const __m256i level =
            _mm256_cvtepi32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(after + i - 1)));
        const __m256i p = _mm256_mul_epi32(level, e);
        r = _mm256_or_si256(r, _mm256_add_epi64(p, limit));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(units + i), _mm256_add_epi64(base, _mm256_mul_epi32(p, scale)));
    }
    const __m128i half = _mm_or_si128(_mm256_castsi256_si128(r), _mm256_extracti128_si256(r, 1));
    ranges |= _mm_cvtsi128_si64(half) | _mm_extract_epi64(half, 1);
    return i;
}
}  // namespace lanes4
KORVANE_AVX2_END

// prepare's mark for a sample whose cut-off took the extended path (cutoffUnits).
inline constexpr int64_t kGivenCoefficients = INT64_MIN;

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
// A plain stage's sum rounded once in double goes to the float the exact sum does, and so
// does its extended rounding, unless the double lies exactly on a float midpoint. (Rounding
// is monotonic and midpoints are doubles: the exact sum lies on the double's side of every
// midpoint, and so does the extended sum; that could land on a midpoint only from within
// 2^-65 of it, where the double would have landed there too.) So one test, not a bound,
// decides all three plain stages: whether any of their sums is on a midpoint (or too small
// for the test; an overflow shows in the output). For the 2-pole filter pass r2 thrice.
inline bool plainStagesUndecided(double r2, double r3, double r4) {
    const __m128 a = _mm_castpd_ps(_mm_unpacklo_pd(_mm_set_sd(r2), _mm_set_sd(r3)));
    const __m128 b = _mm_castpd_ps(_mm_unpacklo_pd(_mm_set_sd(r4), _mm_set_sd(r4)));
    const __m128i low = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i high = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    const __m128i midpoint =
        _mm_cmpeq_epi32(_mm_and_si128(low, _mm_set1_epi32(0x1FFFFFFF)), _mm_set1_epi32(0x10000000));
    // Below 2^-126: the high word without its sign under that of 2^-126.
    const __m128i tiny =
        _mm_cmpgt_epi32(_mm_set1_epi32((1023 - 126) << 20), _mm_and_si128(high, _mm_set1_epi32(0x7FFFFFFF)));
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(midpoint, tiny))) != 0;
}
// Undecided plain stages are mostly exact: with "round" coefficients (f = 0.75, g = 0.25)
// g s + f y often lands exactly on a float midpoint. A sum computed without error is the
// extended one too, and its float (ties to even) the same. Two-sum gives the sum's rounding
// error exactly.
inline bool exactSum(double a, double b) {
    const double r = a + b, bb = r - a;
    return (a - (r - bb)) + (b - bb) == 0.0;
}

// The stages' floats as doubles (exactly), in lane 0 of vector registers: the form the quick
// path computes with, so that a run of samples can keep them in registers. f, g, q and x hold
// the last sample's coefficients and input the same way: each is converted from memory
// straight into its register, which keeps its upper lane (0 throughout, so that nothing
// denormal or NaN goes through the packed conversions).
struct StageRegisters {
    __m128d s1, s2, s3, s4;
    __m128d f = _mm_setzero_pd(), g = _mm_setzero_pd(), q = _mm_setzero_pd(), x = _mm_setzero_pd();
};

// The constants of quickStages: its rounding to a float's precision, and its tests, one 32-bit
// lane for each of r2, r3, r4 and r1.
struct QuickStageConstants {
    __m128i half, keep;
    __m128i lowMask, midpoint, highMask, rangeOffset, rangeLimit;
};
extern const QuickStageConstants kQuickStageConstants;

// The scalar conversion from a float in memory into lane 0 of r, the rest of r kept: one
// instruction (from the intrinsics the compiler loads the float into a register first).
[[gnu::always_inline]] inline __m128d convertInto(__m128d r, const float32& v) {
    __asm__("cvtss2sd %1, %0" : "+x"(r) : "m"(v));
    return r;
}
// undecided |= v, in undecided's own register (left to itself, the compiler regroups the ORs of
// a sample and copies the result back into it).
[[gnu::always_inline]] inline void gather(__m128i& undecided, __m128i v) {
    __asm__("por %1, %0" : "+x"(undecided) : "x"(v));
}
// r rounded to a float's 24 bits, as a double: half of the last place kept added to the bits
// and the 29 bits below it cleared, which rounds halves away from zero and carries into the
// exponent where the fraction overflows. Two integer operations where the conversion to float
// and back is two slower ones, and this is the filter's chain from sample to sample. It is the
// float's value wherever |r| lies in [2^-126, 2^128) and is not a midpoint: quickStages tests
// both for every value it rounds.
// (In assembly, with the constants from memory: from the intrinsics the compiler keeps both in
// registers, runs short of them in the 4-pole loop and takes a value of the chain through the
// stack. With kFused the processor has AVX, whose three-operand form leaves r as it was and
// saves the copy of it that the tests need.)
template <bool kFused = false>
[[gnu::always_inline]] inline __m128d toFloatPrecision(__m128d r) {
    const QuickStageConstants& c = kQuickStageConstants;
    if constexpr (kFused) {
        __m128d d;
        __asm__("vpaddq %2, %1, %0\n\tvpand %3, %0, %0" : "=&x"(d) : "x"(r), "m"(c.half), "m"(c.keep));
        return d;
    } else {
        __asm__("paddq %1, %0\n\tpand %2, %0" : "+x"(r) : "m"(c.half), "m"(c.keep));
        return r;
    }
}

// a b + c, or with kNegated c - a b: rounded once where fused (the processor has FMA, and the
// instruction is written out so that it needs no target of its own here), else each product
// rounded first. Where a b is exact (two floats) the two are the same.
template <bool kFused, bool kNegated = false>
[[gnu::always_inline]] inline __m128d mulAdd(__m128d a, __m128d b, __m128d c) {
    if constexpr (!kFused) {
        return kNegated ? _mm_sub_sd(c, _mm_mul_sd(a, b)) : _mm_add_sd(_mm_mul_sd(a, b), c);
    } else if constexpr (kNegated) {
        __asm__("vfnmadd231sd %2, %1, %0" : "+x"(c) : "x"(a), "x"(b));
    } else {
        __asm__("vfmadd231sd %2, %1, %0" : "+x"(c) : "x"(a), "x"(b));
    }
    return c;
}

// One sample of the stages in double from the stage values st: st then holds the new stages
// (stages 3 and 4 only in the 4-pole filter) and out the output. Sets bits in undecided unless
// every value stored is the extended one's and out is the definition's output; a block with
// any bit set is for runStagesCarefully, from the stage values st held before. An overflow (or
// NaN) in any stage carries on to y (f > 0), and the output's range test catches it.
//
// The arithmetic is scalar, in lane 0: conversions from float to double take the coefficients
// and input from memory into the registers they had (convertInto), and the stages' values are
// rounded to floats in the doubles (toFloatPrecision).
template <bool kFourPole, bool kFused = false>
[[gnu::always_inline]] inline void quickStages(const float32& x, const FilterCoefficients& k,
                                               StageRegisters& st, int32_t& out, __m128i& undecided) {
    // Every register's upper lane is 0 throughout (the stages' from stageRegisters, the
    // inputs' from StageRegisters, and nothing else comes in), so that the operands may go in
    // whichever order lets each instruction overwrite one that is no longer needed.
    const __m128d f = st.f = convertInto(st.f, k.f);
    const __m128d g = st.g = convertInto(st.g, k.g);
    const __m128d qf = st.q = _mm_mul_sd(convertInto(st.q, k.q), f);
    const __m128d xf = _mm_mul_sd(convertInto(st.x, x), f);
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    // Stage 1 as (s1 (g + q f) + x f) - s2 (q f): the same value as g s1 + ((s1 - s2) q + x) f,
    // regrouped so that the chain from one sample's s2 to the next sample's s1 is one product and
    // one difference (one fused operation). q f and x f are exact (two floats); with M =
    // |s1| (g + q f) + |x f| + |s2| q f, the double's roundings (five, or three fused) keep it
    // within 4.001u M of the exact value, u = 2^-53. The extended evaluation is within
    // 5.01 2^-64 (|g s1| + |(s1 - s2) q f| + |x| f) <= 5.01 2^-64 M of it (feedbackStage), so
    // 1e-15 (|s1| (g + q f) + |s2 (q f)| + |x f|), as rounded, bounds their distance with room
    // for its own roundings.
    const __m128d gq = _mm_add_sd(g, qf);
    const __m128d r1 = mulAdd<kFused, true>(st.s2, qf, mulAdd<kFused>(st.s1, gq, xf));
    st.x = _mm_and_pd(xf, magnitude);
    // The bound's sum: fused from the magnitudes, or from the products r1 was made of (the same
    // operations, which the compiler takes once).
    auto abs = [magnitude](__m128d v) { return _mm_and_pd(v, magnitude); };
    const __m128d sum =
        kFused ? mulAdd<true>(abs(st.s2), qf, mulAdd<true>(abs(st.s1), gq, st.x))
               : _mm_add_sd(_mm_add_sd(abs(_mm_mul_sd(st.s1, gq)), abs(_mm_mul_sd(st.s2, qf))), st.x);
    const __m128d bound = _mm_mul_sd(sum, _mm_set_sd(1e-15));
    // Whether r1 - bound and r1 + bound round to the same float: their bits' difference, 0 in
    // every lane when they do.
    const __m128 lo = _mm_cvtpd_ps(_mm_sub_sd(r1, bound));
    gather(undecided, _mm_castps_si128(_mm_xor_ps(_mm_cvtpd_ps(_mm_add_sd(bound, r1)), lo)));
    const __m128d d1 = toFloatPrecision<kFused>(r1);
    const __m128d r2 = mulAdd<kFused>(d1, f, _mm_mul_sd(st.s2, g));
    const __m128d d2 = toFloatPrecision<kFused>(r2);
    __m128d y = d2, r3 = r2, r4 = r2, d3 = st.s3, d4 = st.s4;
    if constexpr (kFourPole) {
        r3 = mulAdd<kFused>(d2, f, _mm_mul_sd(st.s3, g));
        d3 = toFloatPrecision<kFused>(r3);
        r4 = mulAdd<kFused>(d3, f, _mm_mul_sd(st.s4, g));
        y = d4 = toFloatPrecision<kFused>(r4);
    }
    // y x 32768 is exact (y has a float's 24 bits, below 2^16 in magnitude when decided), and
    // its conversion rounds to even as the definition does.
    out = _mm_cvtsd_si32(_mm_mul_sd(y, _mm_set_sd(32768.0)));
    // Lanes 0..3 test r2, r3, r4 and r1 (in the 2-pole filter r2 and r1 twice), set when
    // undecided:
    // - on a float midpoint, as plainStagesUndecided: the low word's last 29 bits;
    // - outside [2^-126, 2^16 - 2^-4) in magnitude: below it as plainStagesUndecided, and where
    //   toFloatPrecision is not the float's value; from its top on, an output's float could
    //   reach 2^16, and y x 32768 2^31, where the conversion's INT32_MIN would be ambiguous
    //   (infinity and NaN are beyond it too). The high word without its sign against those of
    //   the range's ends (2^16 - 2^-4 is a float, and the high word of a double has all of it):
    //   plus 2^31 minus the lower end, the range becomes [INT32_MIN, INT32_MIN + width), and one
    //   signed compare tells what lies outside. (A first stage of 2^16 or more is taken
    //   carefully too: a filter that far beyond full scale is on its way to overflow.)
    // For r1 both are implied by its bound's test except near 0, where r1 - bound and r1 + bound
    // may round to one subnormal float.
    const QuickStageConstants& c = kQuickStageConstants;
    __m128i low, high;
    if constexpr (kFourPole) {
        const __m128 p23 = _mm_castpd_ps(_mm_unpacklo_pd(r2, r3)), p41 = _mm_castpd_ps(_mm_unpacklo_pd(r4, r1));
        low = _mm_castps_si128(_mm_shuffle_ps(p23, p41, _MM_SHUFFLE(2, 0, 2, 0)));
        high = _mm_castps_si128(_mm_shuffle_ps(p23, p41, _MM_SHUFFLE(3, 1, 3, 1)));
    } else {
        const __m128i p21 = _mm_castpd_si128(_mm_unpacklo_pd(r2, r1));
        low = _mm_shuffle_epi32(p21, _MM_SHUFFLE(2, 0, 2, 0));
        high = _mm_shuffle_epi32(p21, _MM_SHUFFLE(3, 1, 3, 1));
    }
    gather(undecided, _mm_cmpeq_epi32(_mm_and_si128(low, c.lowMask), c.midpoint));
    gather(undecided,
           _mm_cmpgt_epi32(_mm_add_epi32(_mm_and_si128(high, c.highMask), c.rangeOffset), c.rangeLimit));
    st.s1 = d1;
    st.s2 = d2;
    st.s3 = d3;
    st.s4 = d4;
}
// Whether quickStages's tests let its values be stored.
inline bool quickStagesDecided(__m128i undecided) {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(undecided, _mm_setzero_si128())) == 0xFFFF;
}

// The resonant low-pass: two one-pole sections with feedback, and two more for the 4-pole mode,
// all in single precision with extended intermediates.
//
// process() gives the results of that definition (processExtended) computed mostly in double:
// the cut-off is exact in double for inputs in the knobs' ranges, and each float it stores is
// taken from a double evaluation only when that is shown to round as the extended one does
// (by a bound on their distance, by the double not being a float midpoint, or by the double
// sum being exact); otherwise the sample's block runs in extended.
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
    // the coefficients. (The form from a cutoffBase leaves FiltEnvMod to settleEnvMod.)
    [[gnu::always_inline]] void prepare(const FilterInputs& in) {
        prepare(in.cutoffKnob, in.resonanceKnob, in.envModKnob, in.trackKnob, in.matrixAmount,
                in.matrixSource, in.filtEnvOut, in.osc1Freq);
    }
    [[gnu::always_inline]] void prepare(int32_t cutoffKnob, int32_t resonanceKnob, int32_t envModKnob,
                                        int32_t trackKnob, int32_t matrixAmount, int32_t matrixSource,
                                        int32_t filtEnvOut, const extended& osc1Freq) {
        prepare(cutoffBase(cutoffKnob, trackKnob, osc1Freq), cutoffKnob, resonanceKnob, envModKnob, trackKnob,
                matrixAmount, matrixSource, filtEnvOut, osc1Freq);
        settleEnvMod();
    }
    // FiltEnvMod for the last cut-off prepared. Nothing in the render loop reads it, so the
    // loop stores it once per chunk instead of once per sample.
    void settleEnvMod() { FiltEnvMod = static_cast<extended>(envModProduct_) * (1.0L / 32768.0L); }
    // The cut-off's whole-Hz part, 15 x cut-off knob + key tracking: it changes only with the
    // note and the knobs, and the render loop keeps it between them.
    int64_t cutoffBase(int32_t cutoffKnob, int32_t trackKnob, const extended& osc1Freq) {
        return 15 * static_cast<int64_t>(cutoffKnob) + trackedHz(osc1Freq, trackKnob);
    }
    // prepare with that part as cutoffBase gives it for the same knobs and frequency.
    [[gnu::always_inline]] void prepare(int64_t base, int32_t cutoffKnob, int32_t resonanceKnob,
                                        int32_t envModKnob, int32_t trackKnob, int32_t matrixAmount,
                                        int32_t matrixSource, int32_t filtEnvOut, const extended& osc1Freq);
    // prepare in two halves, for the render loop to run the second over a chunk at once.
    // cutoffUnits: the cut-off in units of 2^-20 Hz before its limits (and the env-mod product
    // for settleEnvMod), or, where that cannot be formed exactly (never inside the knobs'
    // ranges), kGivenCoefficients with the coefficients from the extended definition in k.
    [[gnu::always_inline]] int64_t cutoffUnits(int64_t base, int32_t cutoffKnob, int32_t resonanceKnob,
                                               int32_t envModKnob, int32_t trackKnob, int32_t matrixAmount,
                                               int32_t matrixSource, int32_t filtEnvOut,
                                               const extended& osc1Freq, FilterCoefficients& k);
    // cutoffUnits for a run of n samples with the same base, knobs and matrix source, each from
    // the filter envelope's level after the sample before it: the first's is first, the others'
    // level(after[i - 1]). True with units[0..n) where every one can be formed exactly (always
    // inside the knobs' ranges); false where one cannot, and then the run is for cutoffUnits,
    // sample by sample. The range test is taken once for the run.
    // With FullLevel and fourLanes (AVX2 only), four samples at a time.
    template <class Level>
    [[gnu::always_inline]] bool cutoffUnitsRun(int64_t base, int32_t envModKnob, int32_t matrixAmount,
                                               int32_t matrixSource, int32_t first, const int32_t* after,
                                               Level level, int n, int64_t* units, bool fourLanes = false);
    // runCoefficients: samples[i].k from units[i] as cutoffUnits gave them (left as they are for
    // kGivenCoefficients), as prepare would store them; the last sample's are stored.
    // fourLanes: four samples at a time, with AVX2 (only where fourLanesAvailable()).
    template <class Sample>
    void runCoefficients(const int64_t* units, Sample* samples, int n, int32_t resonanceKnob,
                         bool fourLanes = false);
    // runStages: the stages on one input (input(v)) with the coefficients prepared for its
    // sample (the render loop runs them a chunk later, in a pass of their own). k as prepare
    // gives it: 0 < f <= 1.
    [[gnu::always_inline]] int32_t runStages(float32 x, int32_t filterType, const FilterCoefficients& k);
    // runStages over a run of samples, each with its input x and coefficients k, giving its
    // output v: the stages stay in registers from one sample to the next.
    template <class Sample>
    void runStages(Sample* samples, int n, int32_t filterType);
    // Whether the quick stages fuse their products with sums (where the processor can; the
    // results are the same either way: for the tests, which run both).
    void setFusedProducts(bool fused) { fused_ = fused && fusedProductsAvailable(); }
    // The stages as defined, in extended arithmetic: what runStages is proven against.
    int32_t runStagesExtended(float32 x, int32_t filterType, const FilterCoefficients& k);
    // The stages' input for a sample: v / 65536, exact in extended, then one rounding; that is
    // v rounded to a float and then scaled by 2^-16, exactly.
    static float32 input(int32_t v) { return static_cast<float32>(v) * 0x1p-16f; }

    // The cut-off in Hz after its limits, in extended arithmetic; also stores FiltEnvMod.
    extended cutoff(const FilterInputs& in);

    float32 FilterF = 0, FilterOneMinusF = 0, FilterFeedback = 0;
    float32 FilterStage1 = 0, FilterStage2 = 0, FilterStage3 = 0, FilterStage4 = 0;
    extended FiltEnvMod = 0;

private:
    bool cutoffExact(int64_t base, int32_t envModKnob, int32_t matrixAmount, int32_t matrixSource,
                     int32_t filtEnvOut, int64_t& units);
    void setCoefficients(const FilterCoefficients& k) {
        FilterF = k.f;
        FilterOneMinusF = k.g;
        FilterFeedback = k.q;
    }
    // runStages where its quick tests do not decide: each stage by its bound, or a plain stage
    // by being exact; the output with the failure rule; else the block in extended.
    int32_t runStagesCarefully(float32 x, int32_t filterType, const FilterCoefficients& k);
    StageRegisters stageRegisters() const;
    void storeStages(const StageRegisters& st);
    template <bool kFourPole, bool kFused, class Sample>
    void runQuickStages(Sample* samples, int n);
    template <bool kFused>
    int32_t runStagesQuickly(float32 x, int32_t filterType, const FilterCoefficients& k);

    // Key tracking changes only with the note or the knob: Round(Osc1Freq x 2 x knob x pi / 128).
    // The note is told by its value's bits, 64 of significand and 16 of sign and exponent.
    int64_t trackedHz(const extended& osc1Freq, int32_t knob) {
        uint64_t significand;
        uint16_t exponent;
        std::memcpy(&significand, &osc1Freq, sizeof significand);
        std::memcpy(&exponent, reinterpret_cast<const char*>(&osc1Freq) + sizeof significand,
                    sizeof exponent);
        if (significand != trackSignificand_ || exponent != trackExponent_ || knob != trackKnob_) {
            trackSignificand_ = significand;
            trackExponent_ = exponent;
            trackKnob_ = knob;
            trackHz_ = keyTrackingHz(osc1Freq, knob);
        }
        return trackHz_;
    }
    // Start with the entry for 0 Hz and knob 0 (the bits of +0 are all zero): 0 Hz.
    uint64_t trackSignificand_ = 0;
    uint16_t trackExponent_ = 0;
    int32_t trackKnob_ = 0;
    int64_t trackHz_ = 0;

    int64_t envModProduct_ = 0;  // the last FiltEnvOut x env-mod: FiltEnvMod x 2^15
    bool fused_ = fusedProductsAvailable();  // the quick stages with fused products

    // The coefficients depend on the cut-off (in units of 2^-20 Hz, before its limits) and the
    // resonance knob alone: kept while those stay. coeffResonance_ at -1: none kept.
    int64_t coeffUnits_ = 0;
    int32_t coeffResonance_ = -1;
    bool givenCoefficients_ = false;  // cutoffUnits gave kGivenCoefficients since runCoefficients
};

inline int64_t LowPassFilter::cutoffUnits(int64_t base, int32_t cutoffKnob, int32_t resonanceKnob,
                                          int32_t envModKnob, int32_t trackKnob, int32_t matrixAmount,
                                          int32_t matrixSource, int32_t filtEnvOut, const extended& osc1Freq,
                                          FilterCoefficients& k) {
    int64_t units;
    if (cutoffExact(base, envModKnob, matrixAmount, matrixSource, filtEnvOut, units)) [[likely]]
        return units;
    k = filterCoefficientsExtended(cutoff({cutoffKnob, resonanceKnob, envModKnob, trackKnob, matrixAmount,
                                           matrixSource, filtEnvOut, osc1Freq, 0}),
                                   resonanceKnob);
    givenCoefficients_ = true;
    return kGivenCoefficients;
}

inline void LowPassFilter::prepare(int64_t base, int32_t cutoffKnob, int32_t resonanceKnob,
                                   int32_t envModKnob, int32_t trackKnob, int32_t matrixAmount,
                                   int32_t matrixSource, int32_t filtEnvOut, const extended& osc1Freq) {
    FilterCoefficients k;
    const int64_t units = cutoffUnits(base, cutoffKnob, resonanceKnob, envModKnob, trackKnob, matrixAmount,
                                      matrixSource, filtEnvOut, osc1Freq, k);
    if (units == kGivenCoefficients) {
        setCoefficients(k);
        coeffResonance_ = -1;
        return;
    }
    // The same cut-off as the last one's gives the same coefficients.
    if (units == coeffUnits_ && resonanceKnob == coeffResonance_) return;
    coeffUnits_ = units;
    coeffResonance_ = resonanceKnob;
    setCoefficients(coefficientsFromUnits(units, resonanceKnob));
}

// The cut-off in units of 2^-20 Hz before its limits, when n, p and the integer part a are
// below 2^24 in magnitude (always for inputs in the knobs' ranges), false when they are not;
// keeps p for FiltEnvMod. Then m = n / 2^23 is a float, every term is a multiple of 2^-20 below
// 2^25, and so is the sum, exact in double: filterCoefficients's grid, once limited to
// [50, 10000).
inline bool LowPassFilter::cutoffExact(int64_t base, int32_t envModKnob, int32_t matrixAmount,
                                       int32_t matrixSource, int32_t filtEnvOut, int64_t& units) {
    // m = a / 128 x (s + 32768) / 65536 = n / 2^23; FiltEnvMod = p / 2^15.
    const int64_t n = static_cast<int64_t>(matrixAmount) * (static_cast<int64_t>(matrixSource) + 32768);
    const int64_t p = static_cast<int64_t>(filtEnvOut) * envModKnob;
    envModProduct_ = p;
    const int64_t a = base;
    // All three in [-2^24, 2^24) at once: then each plus 2^24 is in [0, 2^25), and so is their OR.
    constexpr int64_t kLimit = int64_t{1} << 24;
    if (((n + kLimit) | (p + kLimit) | (a + kLimit)) >> 25 != 0) return false;
    // c x 2^20 = a 2^20 + p x 100 x 2^5 + n x 5000 / 2^3, an integer below 2^46.
    units = a * (int64_t{1} << 20) + p * 3200 + n * 625;
    return true;
}

template <class Level>
inline bool LowPassFilter::cutoffUnitsRun(int64_t base, int32_t envModKnob, int32_t matrixAmount,
                                          int32_t matrixSource, int32_t first, const int32_t* after, Level level,
                                          int n, int64_t* units, bool fourLanes) {
    // cutoffExact's terms: n and a fixed for the run, p for each sample; their sum the same
    // integer in any order.
    constexpr int64_t kLimit = int64_t{1} << 24;
    const int64_t m = static_cast<int64_t>(matrixAmount) * (static_cast<int64_t>(matrixSource) + 32768);
    if (((m + kLimit) | (base + kLimit)) >> 25 != 0) return false;
    const int64_t fixed = base * (int64_t{1} << 20) + m * 625;
    int64_t p = static_cast<int64_t>(first) * envModKnob, ranges = p + kLimit;
    units[0] = fixed + p * 3200;
    int i = 1;
    if constexpr (std::is_same_v<Level, FullLevel>) {
        if (fourLanes && n > 4) {
            i = lanes4::cutoffUnitsLanes(after, envModKnob, fixed, n, units, ranges);
            p = static_cast<int64_t>(after[i - 2]) * envModKnob;
        }
    }
    for (; i < n; ++i) {
        p = static_cast<int64_t>(level(after[i - 1])) * envModKnob;
        ranges |= p + kLimit;
        units[i] = fixed + p * 3200;
    }
    if (ranges >> 25 != 0) return false;
    envModProduct_ = p;
    return true;
}

inline StageRegisters LowPassFilter::stageRegisters() const {
    // Each alone, with its upper lane 0 (as quickStages needs).
    auto one = [](const float32& v) { return _mm_cvtps_pd(_mm_load_ss(&v)); };
    return {one(FilterStage1), one(FilterStage2), one(FilterStage3), one(FilterStage4)};
}

inline void LowPassFilter::storeStages(const StageRegisters& st) {
    // Each a float's value: the conversions are exact.
    const __m128 s12 = _mm_cvtpd_ps(_mm_unpacklo_pd(st.s1, st.s2));
    const __m128 s34 = _mm_cvtpd_ps(_mm_unpacklo_pd(st.s3, st.s4));
    _mm_storel_pi(reinterpret_cast<__m64*>(&FilterStage1), s12);
    _mm_storel_pi(reinterpret_cast<__m64*>(&FilterStage3), s34);
}

template <bool kFourPole, bool kFused, class Sample>
inline void LowPassFilter::runQuickStages(Sample* samples, int n) {
    // The whole run quickly, its tests gathered; should any sample be undecided (rare), the
    // run again from its start, sample by sample, each undecided one carefully.
    StageRegisters st = stageRegisters();
    __m128i undecided = _mm_setzero_si128();
    for (int i = 0; i < n; ++i) {
        Sample& s = samples[i];
        quickStages<kFourPole, kFused>(s.x, s.k, st, s.v, undecided);
    }
    if (quickStagesDecided(undecided)) [[likely]] {
        storeStages(st);
        return;
    }
    for (int i = 0; i < n; ++i) samples[i].v = runStagesQuickly<kFused>(samples[i].x, kFourPole ? 1 : 0, samples[i].k);
}

template <class Sample>
inline void LowPassFilter::runStages(Sample* samples, int n, int32_t filterType) {
    if (fused_) {
        if (filterType == 1)
            runQuickStages<true, true>(samples, n);
        else
            runQuickStages<false, true>(samples, n);
    } else {
        if (filterType == 1)
            runQuickStages<true, false>(samples, n);
        else
            runQuickStages<false, false>(samples, n);
    }
}

inline int32_t LowPassFilter::runStages(float32 x, int32_t filterType, const FilterCoefficients& k) {
    return fused_ ? runStagesQuickly<true>(x, filterType, k) : runStagesQuickly<false>(x, filterType, k);
}

template <bool kFused>
inline int32_t LowPassFilter::runStagesQuickly(float32 x, int32_t filterType, const FilterCoefficients& k) {
    StageRegisters st = stageRegisters();
    int32_t out;
    __m128i undecided = _mm_setzero_si128();
    if (filterType == 1)
        quickStages<true, kFused>(x, k, st, out, undecided);
    else
        quickStages<false, kFused>(x, k, st, out, undecided);
    if (!quickStagesDecided(undecided)) return runStagesCarefully(x, filterType, k);
    storeStages(st);
    return out;
}

}  // namespace korvane
