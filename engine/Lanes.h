// Lanes of doubles for the render loop's passes: two in an SSE2 register (__m128d), or four in
// an AVX register (__m256d) in code compiled for AVX2. A pass's arithmetic is written once, with
// the operators, for either (LanePasses.inc); what differs (conversions, limits, loads and
// tests) has a form for each here.
#pragma once

#include <cstdint>
#include <cstring>

#include <immintrin.h>

namespace korvane {

// Code for AVX2 lies between KORVANE_AVX2_BEGIN and KORVANE_AVX2_END: every function defined
// there (lambdas and template instances included) is compiled for AVX2, so a vector of four
// doubles only ever passes between functions that agree on how it is passed, inlined or not
// (a Debug build inlines nothing). No product is fused with a sum: the target has no FMA.
#if defined(__clang__)
#define KORVANE_AVX2_BEGIN _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define KORVANE_AVX2_END _Pragma("clang attribute pop")
#else
#define KORVANE_AVX2_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define KORVANE_AVX2_END _Pragma("GCC pop_options")
#endif

// Whether this processor runs the four-lane forms (AVX2). (The processor's description is
// read first, should this run before the runtime's own start-up has.)
inline bool fourLanesAvailable() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

// Whether this processor has fused multiply-adds (the filter's stages use them, in instructions
// written out, where it does).
inline bool fusedProductsAvailable() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("fma");
}

// ---- two lanes ----
[[gnu::always_inline]] inline __m128d lanesMin(__m128d a, __m128d b) { return _mm_min_pd(a, b); }
[[gnu::always_inline]] inline __m128d lanesMax(__m128d a, __m128d b) { return _mm_max_pd(a, b); }
// Rounded half to even (the default rounding mode), and truncated, to whole numbers (within
// the 32-bit range).
[[gnu::always_inline]] inline __m128d lanesRounded(__m128d x) { return _mm_cvtepi32_pd(_mm_cvtpd_epi32(x)); }
[[gnu::always_inline]] inline __m128d lanesTruncated(__m128d x) {
    return _mm_cvtepi32_pd(_mm_cvttpd_epi32(x));
}
// As many 32-bit integers as lanes, as doubles.
[[gnu::always_inline]] inline __m128d lanesFromInts(const int32_t* p, __m128d) {
    return _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}
// Four 32-bit integers times scale, each product (within the 32-bit range) rounded half to
// even, in the four 32-bit lanes of an SSE register: two lane-fulls here, one with four lanes.
[[gnu::always_inline]] inline __m128i lanesScaledQuad(const int32_t* p, __m128d scale) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i lo = _mm_cvtpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(x), scale));
    const __m128i hi = _mm_cvtpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(x, _MM_SHUFFLE(1, 0, 3, 2))), scale));
    return _mm_unpacklo_epi64(lo, hi);
}
// As many 64-bit integers as lanes, and whether two such are the same.
[[gnu::always_inline]] inline __m128i lanesLoadLongs(const int64_t* p, __m128d) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
[[gnu::always_inline]] inline bool lanesSame(__m128i a, __m128i b) {
    return _mm_movemask_epi8(_mm_cmpeq_epi32(a, b)) == 0xFFFF;
}
// The lanes as floats (in the low lanes of an SSE register), each rounded once, and back.
[[gnu::always_inline]] inline __m128 lanesFloats(__m128d x) { return _mm_cvtpd_ps(x); }
[[gnu::always_inline]] inline __m128d lanesFromFloats(__m128 f, __m128d) { return _mm_cvtps_pd(f); }
// Whether any lane of a mask is set, in the 32-bit lanes 0 and 2 (where the two-lane forms
// put a lane's answer).
[[gnu::always_inline]] inline bool lanesAny(__m128i mask) {
    return (_mm_movemask_ps(_mm_castsi128_ps(mask)) & 0b0101) != 0;
}
// Lanes of 32-bit integers: in the low 32-bit lanes of an SSE register, one per lane of D.
// Made from get(lane), converted to and from the lanes (rounded half to even, or truncated; within
// the 32-bit range), and stored.
template <class Get>
[[gnu::always_inline]] inline __m128i lanesInts(Get get, __m128d) {
    return _mm_setr_epi32(get(0), get(1), 0, 0);
}
[[gnu::always_inline]] inline __m128d lanesFromInts(__m128i x, __m128d) { return _mm_cvtepi32_pd(x); }
[[gnu::always_inline]] inline __m128i lanesRoundedInts(__m128d x) { return _mm_cvtpd_epi32(x); }
[[gnu::always_inline]] inline __m128i lanesTruncatedInts(__m128d x) { return _mm_cvttpd_epi32(x); }
[[gnu::always_inline]] inline void lanesStoreInts(int32_t* p, __m128i x, __m128d) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), x);
}
// As 16-bit integers (saturated), stored.
[[gnu::always_inline]] inline void lanesStoreShorts(int16_t* p, __m128i x, __m128d) {
    const int32_t both = _mm_cvtsi128_si32(_mm_packs_epi32(x, x));
    std::memcpy(p, &both, sizeof both);
}
// table[index] in each lane.
[[gnu::always_inline]] inline __m128d lanesGather(const double* table, __m128i index, __m128d) {
    return _mm_setr_pd(table[_mm_cvtsi128_si32(index)], table[_mm_cvtsi128_si32(_mm_shuffle_epi32(index, 1))]);
}
// 2^k for whole k in -1022 .. 1023, from its bits.
[[gnu::always_inline]] inline __m128d lanesTwoTo(__m128i k, __m128d) {
    const __m128i biased = _mm_add_epi32(k, _mm_set1_epi32(1023));
    return _mm_castsi128_pd(_mm_slli_epi64(_mm_unpacklo_epi32(biased, _mm_setzero_si128()), 52));
}
[[gnu::always_inline]] inline __m128d lanesAbs(__m128d x) { return _mm_andnot_pd(_mm_set1_pd(-0.0), x); }
// A bit per lane (bit 0: lane 0): set where x > limit.
[[gnu::always_inline]] inline int lanesAbove(__m128d x, double limit) {
    return _mm_movemask_pd(_mm_cmpgt_pd(x, _mm_set1_pd(limit)));
}
// A bit per lane where the floats lanesFloats gave differ (lanes beyond D's are 0 in both):
// for either width.
[[gnu::always_inline]] inline int lanesDiffer(__m128 a, __m128 b) { return _mm_movemask_ps(_mm_cmpneq_ps(a, b)); }

// ---- four lanes, the same ----
KORVANE_AVX2_BEGIN
[[gnu::always_inline]] inline __m256d lanesMin(__m256d a, __m256d b) { return _mm256_min_pd(a, b); }
[[gnu::always_inline]] inline __m256d lanesMax(__m256d a, __m256d b) { return _mm256_max_pd(a, b); }
[[gnu::always_inline]] inline __m256d lanesRounded(__m256d x) { return _mm256_cvtepi32_pd(_mm256_cvtpd_epi32(x)); }
[[gnu::always_inline]] inline __m256d lanesTruncated(__m256d x) { return _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(x)); }
[[gnu::always_inline]] inline __m256d lanesFromInts(const int32_t* p, __m256d) {
    return _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
[[gnu::always_inline]] inline __m128i lanesScaledQuad(const int32_t* p, __m256d scale) {
    return _mm256_cvtpd_epi32(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))), scale));
}
[[gnu::always_inline]] inline __m256i lanesLoadLongs(const int64_t* p, __m256d) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
[[gnu::always_inline]] inline bool lanesSame(__m256i a, __m256i b) {
    return _mm256_movemask_epi8(_mm256_cmpeq_epi64(a, b)) == -1;
}
[[gnu::always_inline]] inline __m128 lanesFloats(__m256d x) { return _mm256_cvtpd_ps(x); }
[[gnu::always_inline]] inline __m256d lanesFromFloats(__m128 f, __m256d) { return _mm256_cvtps_pd(f); }
// In the 64-bit lanes.
[[gnu::always_inline]] inline bool lanesAny(__m256i mask) { return _mm256_movemask_pd(_mm256_castsi256_pd(mask)) != 0; }
template <class Get>
[[gnu::always_inline]] inline __m128i lanesInts(Get get, __m256d) {
    return _mm_setr_epi32(get(0), get(1), get(2), get(3));
}
[[gnu::always_inline]] inline __m256d lanesFromInts(__m128i x, __m256d) { return _mm256_cvtepi32_pd(x); }
[[gnu::always_inline]] inline __m128i lanesRoundedInts(__m256d x) { return _mm256_cvtpd_epi32(x); }
[[gnu::always_inline]] inline __m128i lanesTruncatedInts(__m256d x) { return _mm256_cvttpd_epi32(x); }
[[gnu::always_inline]] inline void lanesStoreInts(int32_t* p, __m128i x, __m256d) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), x);
}
[[gnu::always_inline]] inline void lanesStoreShorts(int16_t* p, __m128i x, __m256d) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packs_epi32(x, x));
}
[[gnu::always_inline]] inline __m256d lanesGather(const double* table, __m128i index, __m256d) {
    const __m128d lo = _mm_loadh_pd(_mm_load_sd(table + _mm_cvtsi128_si32(index)), table + _mm_extract_epi32(index, 1));
    const __m128d hi = _mm_loadh_pd(_mm_load_sd(table + _mm_extract_epi32(index, 2)), table + _mm_extract_epi32(index, 3));
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(lo), hi, 1);
}
[[gnu::always_inline]] inline __m256d lanesTwoTo(__m128i k, __m256d) {
    const __m128i biased = _mm_add_epi32(k, _mm_set1_epi32(1023));
    return _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_cvtepu32_epi64(biased), 52));
}
[[gnu::always_inline]] inline __m256d lanesAbs(__m256d x) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), x); }
[[gnu::always_inline]] inline int lanesAbove(__m256d x, double limit) {
    return _mm256_movemask_pd(_mm256_cmp_pd(x, _mm256_set1_pd(limit), _CMP_GT_OQ));
}
KORVANE_AVX2_END


}  // namespace korvane

