#pragma once

#include <cstdint>

namespace korvane {

// The one pseudo-random source of the whole program: wave-table noise, the noise oscillator,
// the LFO sample-and-hold and the sequencer's random step order all draw from it, in the order
// they run. Never reseeded.
class EngineRandom {
public:
    // A value in 0 .. n-1.
    // Each draw steps the state x to x kMultiplier + 1 (modulo 2^32).
    static constexpr uint32_t kMultiplier = 134775813u;
    uint32_t operator()(uint32_t n) noexcept {
        state_ = state_ * kMultiplier + 1u;
        return static_cast<uint32_t>((static_cast<uint64_t>(state_) * n) >> 32);
    }
    uint32_t state() const noexcept { return state_; }
    void setState(uint32_t s) noexcept { state_ = s; }

private:
    uint32_t state_ = 0;
};

}  // namespace korvane
