// Lanes of doubles for the render loop's passes: two in an SSE2 register (__m128d), or four in
// an AVX register (__m256d) in the functions compiled for AVX2. A pass's arithmetic is written
// once, with the operators, for either; what differs (conversions, limits, loads and tests) has
// a form for each here. No product is fused with a sum: the AVX2 functions are compiled
// without FMA.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>

namespace korvane {

// The four-lane forms are built by GCC only: clang will not let a function that is not compiled
// for AVX hand AVX vectors even to one it inlines, as the passes' templates do inside the AVX2
// functions. Built by clang (the fuzzers), the passes take two lanes.
#if defined(__GNUC__) && !defined(__clang__)
#define KORVANE_FOUR_LANES 1
#else
#define KORVANE_FOUR_LANES 0
#endif

// Whether the four-lane forms are built and this processor runs them (AVX2). (The processor's
// description is read first, should this run before the runtime's own start-up has.)
inline bool fourLanesAvailable() {
    __builtin_cpu_init();
    return KORVANE_FOUR_LANES && __builtin_cpu_supports("avx2");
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

#if KORVANE_FOUR_LANES
// ---- four lanes, the same ----
// Compiled for AVX2, and not forced inline: a function for AVX2 cannot be forced into one that
// is not (the passes' templates). The compiler inlines them into the AVX2 functions that
// instantiate those.
#define KORVANE_AVX2 __attribute__((target("avx2")))
KORVANE_AVX2 inline __m256d lanesMin(__m256d a, __m256d b) { return _mm256_min_pd(a, b); }
KORVANE_AVX2 inline __m256d lanesMax(__m256d a, __m256d b) { return _mm256_max_pd(a, b); }
KORVANE_AVX2 inline __m256d lanesRounded(__m256d x) { return _mm256_cvtepi32_pd(_mm256_cvtpd_epi32(x)); }
KORVANE_AVX2 inline __m256d lanesTruncated(__m256d x) { return _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(x)); }
KORVANE_AVX2 inline __m256d lanesFromInts(const int32_t* p, __m256d) {
    return _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
KORVANE_AVX2 inline __m256i lanesLoadLongs(const int64_t* p, __m256d) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
KORVANE_AVX2 inline bool lanesSame(__m256i a, __m256i b) {
    return _mm256_movemask_epi8(_mm256_cmpeq_epi64(a, b)) == -1;
}
KORVANE_AVX2 inline __m128 lanesFloats(__m256d x) { return _mm256_cvtpd_ps(x); }
KORVANE_AVX2 inline __m256d lanesFromFloats(__m128 f, __m256d) { return _mm256_cvtps_pd(f); }
// In the 64-bit lanes.
KORVANE_AVX2 inline bool lanesAny(__m256i mask) { return _mm256_movemask_pd(_mm256_castsi256_pd(mask)) != 0; }
#endif

// The lanes as floats times scale (each rounded once, then the product), stored one by one
// through store(lane, value).
template <class D, class Store>
[[gnu::always_inline]] inline void lanesToFloats(D x, float scale, Store store) {
    const __m128 f = lanesFloats(x) * scale;
    for (unsigned l = 0; l < sizeof(D) / sizeof(double); ++l) store(l, f[l]);
}

}  // namespace korvane

#endif
