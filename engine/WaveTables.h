#pragma once

#include <cstdint>
#include <vector>

#include "engine/EngineRandom.h"

namespace korvane {

// Six tables of 32768 int32 entries: 0 sine, 1 square, 2 falling sawtooth, 3 noise, 4 triangle,
// 5 narrow pulse. A phase's top 15 bits index them.
//
// Only the noise depends on anything: the random values drawn for it. Every engine draws them
// first, from the random source's first state, so all engines in a process get the same
// tables: those are built once and shared (read-only), and an engine's source is moved on as if
// it had drawn them. An engine that fills its tables from any other state builds its own.
class WaveTables {
public:
    static constexpr int kTables = 6;
    static constexpr int kSize = 32768;

    // All entries 0 until filled.
    WaveTables();
    WaveTables(const WaveTables&) = delete;
    WaveTables& operator=(const WaveTables&) = delete;
    // Fills every table, drawing one random value per index for the noise table.
    void do_sine_table(EngineRandom& random);

    int32_t entry(int table, uint32_t index) const { return data_[table * kSize + index]; }
    const int32_t* table(int t) const { return data_ + t * kSize; }

private:
    const int32_t* data_;
    std::vector<int32_t> own_;  // the tables from another first state than the shared ones'
};

}  // namespace korvane
