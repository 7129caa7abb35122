// A quiet run's chain from sample to sample (the oscillators' phases and what they read, the
// noise, the LFOs' phases) eight samples at a time, with AVX2: where nothing wraps an LFO and
// sync is off, each of these is a closed form of the sample's place in the block. The phases
// are the first phase plus k increments (their mask keeps the low bits of a sum, so masking
// once is masking at every step), and the noise is the random source's state after k + 1
// steps, one multiply-add from the state before the block.
#pragma once

#include <cstdint>

#include "engine/EngineRandom.h"
#include "engine/Lanes.h"

namespace korvane {

// The random source's step x' = x a + 1 taken k times at once, for k = 1..8: x a^k + (1 + a + ... +
// a^(k-1)), all modulo 2^32.
struct RandomJumps {
    uint32_t times[8], plus[8];
};
constexpr RandomJumps randomJumps(uint32_t a) {
    RandomJumps j{};
    uint32_t times = 1, plus = 0;
    for (int k = 0; k < 8; ++k) {
        plus = plus * a + 1u;
        times *= a;
        j.times[k] = times;
        j.plus[k] = plus;
    }
    return j;
}

// What a quiet run carries from one sample to the next, and where its samples go.
struct QuietChain {
    uint32_t osc1, osc2;  // the phases each sample reads, then advances
    int32_t lfo1, lfo2;
    uint32_t random;  // the random source's state
};
struct QuietSteps {
    int32_t osc1, osc2, lfo1, lfo2;  // the increments
    uint32_t phaseMask;
    const int32_t *table1, *table2;  // nullptr: a pulse made later, from the phase
};
struct QuietSamples {
    int32_t *s1, *s2, *noise;
    uint32_t *phase1, *phase2;  // a later pulse's phase, and its width source (0 in a quiet run)
    int32_t *pwSource1, *pwSource2;
};

namespace lanes4 {
KORVANE_AVX2_BEGIN

// Samples i, i + 1, ... of a quiet run in blocks of eight, each sample reading its phases and
// drawing its noise, then advancing the phases (through sample last - 1: the run's last sample
// reads and draws without advancing in the block). Stops before a block in which an LFO
// would wrap (and draw a held value between two noise draws), or with fewer than eight samples
// before last; gives the first sample not done. Sync must be off.
inline int quietBlocks(QuietChain& c, const QuietSteps& st, const QuietSamples& out, int i, int last) {
    constexpr int kBlock = 8;
    const int64_t lfoEnd = static_cast<int64_t>(st.phaseMask);
    if (st.lfo1 < 0 || st.lfo2 < 0 || i + kBlock > last) return i;
    static constexpr RandomJumps kJumps = randomJumps(EngineRandom::kMultiplier);
    const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i mask = _mm256_set1_epi32(static_cast<int32_t>(st.phaseMask));
    const __m256i sign = _mm256_set1_epi32(INT32_MIN), middle = _mm256_set1_epi32(32768);
    // Each lane's phases and state go on from block to block by eight steps of their own, so
    // that nothing passes between the lanes and the scalars until the end.
    auto phases = [&](uint32_t phase, int32_t inc) {
        return _mm256_and_si256(_mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(phase)),
                                                 _mm256_mullo_epi32(steps, _mm256_set1_epi32(inc))),
                                mask);
    };
    __m256i p1 = phases(c.osc1, st.osc1), p2 = phases(c.osc2, st.osc2);
    const __m256i step1 = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(st.osc1) * kBlock));
    const __m256i step2 = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(st.osc2) * kBlock));
    __m256i x = _mm256_add_epi32(
        _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int32_t>(c.random)),
                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kJumps.times))),
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kJumps.plus)));
    const __m256i times8 = _mm256_set1_epi32(static_cast<int32_t>(kJumps.times[kBlock - 1]));
    const __m256i plus8 = _mm256_set1_epi32(static_cast<int32_t>(kJumps.plus[kBlock - 1]));
    __m256i drawn = x;  // the states of the last block done
    auto store = [](auto* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); };
    auto oscillator = [&](const int32_t* table, __m256i p, int32_t* s, uint32_t* later, int32_t* pwSource) {
        if (table != nullptr) {
            store(s + i, _mm256_i32gather_epi32(table, _mm256_srli_epi32(p, 15), 4));
        } else {
            store(later + i, p);
            store(pwSource + i, _mm256_setzero_si256());
        }
    };
    const int first = i;
    for (; i + kBlock <= last; i += kBlock) {
        if (c.lfo1 + kBlock * static_cast<int64_t>(st.lfo1) > lfoEnd ||
            c.lfo2 + kBlock * static_cast<int64_t>(st.lfo2) > lfoEnd)
            break;
        oscillator(st.table1, p1, out.s1, out.phase1, out.pwSource1);
        oscillator(st.table2, p2, out.s2, out.phase2, out.pwSource2);
        // Round(x (65536 - 1) / 2^32) down, for each state x: x >> 16, less one where the
        // product's low part, (x << 16) - x, is negative, that is where x << 16 (mod 2^32) is
        // below x.
        const __m256i below = _mm256_cmpgt_epi32(_mm256_xor_si256(x, sign),
                                                 _mm256_xor_si256(_mm256_slli_epi32(x, 16), sign));
        store(out.noise + i, _mm256_sub_epi32(_mm256_add_epi32(_mm256_srli_epi32(x, 16), below), middle));
        drawn = x;
        x = _mm256_add_epi32(_mm256_mullo_epi32(x, times8), plus8);
        p1 = _mm256_and_si256(_mm256_add_epi32(p1, step1), mask);
        p2 = _mm256_and_si256(_mm256_add_epi32(p2, step2), mask);
        c.lfo1 += kBlock * st.lfo1;
        c.lfo2 += kBlock * st.lfo2;
    }
    const auto blocks = static_cast<uint32_t>((i - first) / kBlock);
    if (blocks == 0) return i;
    c.random = static_cast<uint32_t>(_mm256_extract_epi32(drawn, 7));
    c.osc1 = (c.osc1 + static_cast<uint32_t>(st.osc1) * kBlock * blocks) & st.phaseMask;
    c.osc2 = (c.osc2 + static_cast<uint32_t>(st.osc2) * kBlock * blocks) & st.phaseMask;
    return i;
}

KORVANE_AVX2_END
}  // namespace lanes4
}  // namespace korvane
