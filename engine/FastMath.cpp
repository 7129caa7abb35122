/*
 * Fills the lookup tables behind the double-precision fast paths from extended-precision powers
 * and logarithms: the general ones during static initialisation, the sample logarithms on first
 * request, an FM factor table whenever its amount changes.
 */
#include "engine/FastMath.h"

#include <cmath>
#include <vector>

namespace korvane {

namespace fastmath {

Tables::Tables() {
    for (int j = 0; j < 64; ++j)
        exp2Frac[j] = static_cast<double>(std::exp2(static_cast<extended>(j) / 64.0L));
    for (int i = 0; i < 256; ++i) {
        logScale[i] = 1.0 / (1.0 + (i + 0.5) / 256.0);
        // Taken from the rounded scale just stored, so both entries describe the same factor in
        // log2Int.
        logOffset[i] = static_cast<double>(-std::log2(static_cast<extended>(logScale[i])));
    }
}

const Tables kTables;

const double* sampleLogs() {
    static const std::vector<double> logs = [] {
        std::vector<double> t(kSampleLogsTop + 1, 0.0);
        for (int32_t m = 1; m <= kSampleLogsTop; ++m)
            t[m] = static_cast<double>(std::log2(static_cast<extended>(m)) - 15.0L);
        return t;
    }();
    return logs.data();
}

}  // namespace fastmath

void FmFactorTable::build(int32_t amount) {
    amount_ = amount;
    // 2^(a n / (511 x 32768)) for n = 256 j - 32768 (hi) and n = k (lo): an extended power
    // every 64 entries, products by the step's power in between.
    const extended unit = static_cast<extended>(amount) / (511.0L * 32768.0L);
    auto fill = [unit](double* table, int count, int step, int first) {
        const auto ratio = static_cast<double>(std::exp2(unit * step));
        for (int i = 0; i < count; ++i)
            table[i] = i % 64 == 0 ? static_cast<double>(std::exp2(unit * (first + i * step)))
                                   : table[i - 1] * ratio;
    };
    // Source 32768 gives index 65536 >> 8 = 256, hence 257 entries; source 0 lands on hi_[128] and
    // lo_[0], both 2^0.
    fill(hi_, 257, 256, -32768);
    fill(lo_, 256, 1, 0);
}

// Initialisers follow the field order; the largest increment, 20000 x 2^30 / 44100, is about
// 4.87e8, below 2^29.
constinit const IncrementPairConstants kIncrementPairConstants = {
    __m128d{5.0, 5.0},
    __m128d{20000.0, 20000.0},
    __m128d{1073741824.0 / 44100.0, 1073741824.0 / 44100.0},
    __m128d{0.5 - 1e-5, 0.5 - 1e-5},
    __m128i{0x7FFFFFFFFFFFFFFF, 0x7FFFFFFFFFFFFFFF},
};

}  // namespace korvane
