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

// ---- four lanes, the same ----
KORVANE_AVX2_BEGIN
[[gnu::always_inline]] inline __m256d lanesMin(__m256d a, __m256d b) { return _mm256_min_pd(a, b); }
[[gnu::always_inline]] inline __m256d lanesMax(__m256d a, __m256d b) { return _mm256_max_pd(a, b); }
[[gnu::always_inline]] inline __m256d lanesRounded(__m256d x) { return _mm256_cvtepi32_pd(_mm256_cvtpd_epi32(x)); }
[[gnu::always_inline]] inline __m256d lanesTruncated(__m256d x) { return _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(x)); }
[[gnu::always_inline]] inline __m256d lanesFromInts(const int32_t* p, __m256d) {
    return _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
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
KORVANE_AVX2_END


}  // namespace korvane

