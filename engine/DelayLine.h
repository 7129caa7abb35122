#pragma once

#include <array>
#include <cstdint>

namespace korvane {

// Two seconds of samples plus one; the read and write positions advance together, read first.
class DelayLine {
public:
    static constexpr int32_t kLength = 88201;

    // The sample written t samples ago (t = 0: the slot about to be written, two seconds old).
    int32_t ReadFromReverb(int32_t t) {
        if (++DelayReadPos > kLength - 1) DelayReadPos = 0;
        // The time knob stays within 0..22000; a time beyond the line would read outside it.
        if (t < 0) t = 0;
        if (t > kLength - 1) t = kLength - 1;
        int32_t p = DelayReadPos - t;
        if (p < 0) p += kLength;
        return line_[p];
    }
    void AddToReverb(int32_t x) {
        if (++DelayWritePos > kLength - 1) DelayWritePos = 0;
        line_[DelayWritePos] = x;
    }
    // Silences the memory; the positions stay where they are.
    void clear() { line_.fill(0); }

    int32_t at(int32_t i) const { return line_[i]; }

    int32_t DelayWritePos = 0;
    int32_t DelayReadPos = 0;

private:
    std::array<int32_t, kLength> line_{};
};

}  // namespace korvane
