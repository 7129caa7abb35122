// A streaming converter for one channel of float samples between two rates whose ratio is a
// small fraction (44100 to 48000 Hz is 160/147): a windowed-sinc low-pass split into one set of
// taps per output phase, so each output frame costs one dot product over the input. The taps
// are worked out when it is made; process() never allocates, locks or waits.
//
// The pass band reaches 45 % of the lower of the two rates (19845 Hz between 44100 and 48000),
// and what would fold back below its edge (images when raising the rate, aliases when lowering
// it) is held at least 94 dB down, about the depth of 16-bit samples. What lands above the
// edge, out of hearing, is not always held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvane {

class PolyphaseResampler {
public:
    // The ratio as a reduced fraction: up (L) output frames for every down (M) input frames.
    // The largest it serves: up to kMaxUp phases, and lowering the rate by at most kMaxDown.
    static constexpr uint32_t kMaxUp = 1024;
    static constexpr uint32_t kMaxDown = 4;

    // Whether it serves this pair of rates: both whole numbers whose reduced ratio is in range.
    static bool serves(double inRate, double outRate);

    // Which vector units it may use: the best the machine has, or (to compare) plain x86-64.
    enum class Units { Best, Plain };

    // Requires serves(inRate, outRate).
    PolyphaseResampler(double inRate, double outRate, Units units = Units::Best);

    size_t maxOutput(size_t inFrames) const;
    size_t process(const float* in, size_t inFrames, float* out, size_t outCapacity, size_t* inTaken);
    double latencyFrames() const;
    void reset();

    uint32_t taps() const { return taps_; }

    // Whole periods (up outputs from down inputs, starting at phase 0) worked out together.
    struct Block {
        const float* coefficients;
        const float* window;  // the first input frame the period's first output reaches
        const uint32_t* order;
        const uint32_t* offset;
        float* out;
        uint32_t up, down;
        size_t periods;
    };

private:
    using Dot = float (*)(const float* taps, const float* x, uint32_t n);
    using Periods = void (*)(const Block&);

    void design(double inRate, double outRate);

    uint32_t up_ = 1;                  // L
    uint32_t down_ = 1;                // M
    uint32_t taps_ = 0;                // per phase, a multiple of 16
    std::vector<float> coefficients_;  // up_ rows of taps_, each in the order of the input
    std::vector<uint32_t> nextPhase_;  // the phase after each, and how many input frames it moves on
    std::vector<uint32_t> advance_;
    // For each phase, its output's place in a period starting at phase 0 and its newest input
    // frame's distance from that period's first.
    std::vector<uint32_t> order_;
    std::vector<uint32_t> offset_;
    Dot dot_ = nullptr;
    Periods periods_ = nullptr;  // only for rows of 64 taps

    // The input: taps_ - 1 frames of history, then what has come in since.
    std::vector<float> input_;
    size_t length_ = 0;  // valid frames in input_
    size_t newest_ = 0;  // the newest input frame the next output needs
    uint32_t phase_ = 0;
};

}  // namespace korvane
