/*
 * Fills six back-to-back tables in one pass over the index; they read as zero until do_sine_table
 * runs.
 */
#include "engine/WaveTables.h"

#include "engine/Numeric.h"

namespace korvane {

WaveTables::WaveTables() : data_(static_cast<size_t>(kTables) * kSize, 0) {}

void WaveTables::do_sine_table(EngineRandom& random) {
    for (int i = 0; i < kSize; ++i) {
        const extended x = i;
        data_[0 * kSize + i] =
            static_cast<int32_t>(roundEven(std::sin(2.0L * kPi * x / 32768.0L) * 32767.0L));
        data_[1 * kSize + i] = i < 16384 ? 32767 : -32767;
        // Falls from 32767 at i = 0 through 0 at 16384 to -32765 at the last entry.
        data_[2 * kSize + i] = static_cast<int32_t>(roundEven((1.0L - 2.0L * x / 32768.0L) * 32767.0L));
        const extended r = random(65536);
        // A draw of 0 gives -32767, 32768 gives 0.
        data_[3 * kSize + i] = static_cast<int32_t>(roundEven(((r - 32768.0L) / 32768.0L) * 32767.0L));
        // Starts at -32767, crosses 0 at i = 8192 and peaks at 16384.
        data_[4 * kSize + i] =
            static_cast<int32_t>(i < 16384 ? roundEven((2.0L * x / 16384.0L - 1.0L) * 32767.0L)
                                           : roundEven((1.0L - 2.0L * (x - 16384.0L) / 16384.0L) * 32767.0L));
        data_[5 * kSize + i] = i < 4096 ? 32767 : -32767;
    }
}

}  // namespace korvane
