#pragma once

#include <cstdint>
#include <vector>

#include "engine/EngineRandom.h"

namespace korvane {

// Six tables of 32768 int32 entries: 0 sine, 1 square, 2 falling sawtooth, 3 noise, 4 triangle,
// 5 narrow pulse. A phase's top 15 bits index them.
class WaveTables {
public:
    static constexpr int kTables = 6;
    static constexpr int kSize = 32768;

    WaveTables();
    // Fills every table, drawing one random value per index for the noise table.
    void do_sine_table(EngineRandom& random);

    int32_t entry(int table, uint32_t index) const { return data_[table * kSize + index]; }
    const int32_t* table(int t) const { return data_.data() + t * kSize; }

private:
    std::vector<int32_t> data_;
};

}  // namespace korvane
