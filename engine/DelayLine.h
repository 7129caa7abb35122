#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace korvane {

// Two seconds of samples plus one. The render loop reads, then writes, once per sample, so the
// read position and the write position always move together (clearing keeps both): one
// position serves for both.
class DelayLine {
public:
    static constexpr int32_t kLength = 88201;

    // The sample written t samples before the one about to be written (t = 0: the slot about
    // to be written, two seconds old).
    int32_t ReadFromReverb(int32_t t) const { return readBack(heldTime(t)); }
    // The time knob stays within 0..22000; a time beyond the line would read outside it.
    static uint32_t heldTime(int32_t t) {
        return static_cast<uint32_t>(t) > kLength - 1 ? (t < 0 ? 0 : kLength - 1) : static_cast<uint32_t>(t);
    }
    // ReadFromReverb for a time heldTime gave.
    int32_t readBack(uint32_t t) const { return line_[readIndex(t)]; }
    void AddToReverb(int32_t x) {
        line_[next_] = x;
        next_ = next_ == kLength - 1 ? 0 : next_ + 1;
    }

    // A run of readBack(t) and AddToReverb, sample by sample, with neither position wrapping
    // inside it: the k-th sample reads from()[k], then writes to()[k] (the same slots the
    // calls would use), and advance(count) moves on past the run. At most unwrapped(t)
    // samples; always at least 1.
    uint32_t unwrapped(uint32_t t) const { return std::min(kLength - next_, kLength - readIndex(t)); }
    const int32_t* from(uint32_t t) const { return &line_[readIndex(t)]; }
    int32_t* to() { return &line_[next_]; }
    void advance(uint32_t count) {  // count <= unwrapped(t)
        next_ += count;
        if (next_ == kLength) next_ = 0;
    }
    // Silences the memory; the positions stay where they are.
    void clear() { line_.fill(0); }

    int32_t at(int32_t i) const { return line_[i]; }

    // The slot of the last read and of the last write (both 0 at start).
    int32_t DelayReadPos() const { return static_cast<int32_t>(next_ == 0 ? kLength - 1 : next_ - 1); }
    int32_t DelayWritePos() const { return DelayReadPos(); }

private:
    uint32_t readIndex(uint32_t t) const {
        // Unsigned, so that the index needs no widening: a p below 0 wraps past kLength.
        uint32_t p = next_ - t;
        if (p >= kLength) p += kLength;
        return p;
    }

    uint32_t next_ = 1;  // the slot the next sample goes to, one past both positions
    std::array<int32_t, kLength> line_{};
};

}  // namespace korvane
