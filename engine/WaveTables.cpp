/*
 * Computes six waveform tables of 32768 samples and shares one read-only set where it can. An
 * object first points at static zeros; do_sine_table then repoints it either to a process-wide set
 * built once or to a vector of its own. Either way the random source ends in the state that the
 * noise draws lead to.
 */
#include "engine/WaveTables.h"

#include "engine/Numeric.h"

namespace korvane {

namespace {

constexpr size_t kEntries = static_cast<size_t>(WaveTables::kTables) * WaveTables::kSize;

void fill(int32_t* data, EngineRandom& random) {
    constexpr int kSize = WaveTables::kSize;
    for (int i = 0; i < kSize; ++i) {
        const extended x = i;
        data[0 * kSize + i] = static_cast<int32_t>(roundEven(std::sin(2.0L * kPi * x / 32768.0L) * 32767.0L));
        data[1 * kSize + i] = i < 16384 ? 32767 : -32767;
        data[2 * kSize + i] = static_cast<int32_t>(roundEven((1.0L - 2.0L * x / 32768.0L) * 32767.0L));
        const extended r = random(65536);
        data[3 * kSize + i] = static_cast<int32_t>(roundEven(((r - 32768.0L) / 32768.0L) * 32767.0L));
        // Rises from -32767 at 0 through 0 at 8192 to 32767 at 16384, then falls back.
        data[4 * kSize + i] =
            static_cast<int32_t>(i < 16384 ? roundEven((2.0L * x / 16384.0L - 1.0L) * 32767.0L)
                                           : roundEven((1.0L - 2.0L * (x - 16384.0L) / 16384.0L) * 32767.0L));
        // High for the first 4096 of 32768 entries, an eighth of the cycle.
        data[5 * kSize + i] = i < 4096 ? 32767 : -32767;
    }
}

constinit const int32_t kZeroTables[kEntries] = {};
struct Filled {
    std::vector<int32_t> data = std::vector<int32_t>(kEntries);
    uint32_t stateAfter = 0;
};
// The filled tables every engine starts from, built on first use (once, whichever thread asks
// first).
const Filled& filledTables() {
    static const Filled tables = [] {
        Filled t;
        EngineRandom random;
        fill(t.data.data(), random);
        t.stateAfter = random.state();
        return t;
    }();
    return tables;
}

}  // namespace

WaveTables::WaveTables() : data_(kZeroTables) {}

void WaveTables::do_sine_table(EngineRandom& random) {
    if (random.state() == EngineRandom().state()) {
        const Filled& shared = filledTables();
        random.setState(shared.stateAfter);
        data_ = shared.data.data();
        own_ = {};
        return;
    }
    own_.assign(kEntries, 0);
    fill(own_.data(), random);
    // Taken after assign, which may have moved the storage.
    data_ = own_.data();
}

}  // namespace korvane
