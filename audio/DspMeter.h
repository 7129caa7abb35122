// The DSP usage meter: the share of wall-clock time the output stream spends filling buffers.
#pragma once

#include <atomic>
#include <cstdint>

namespace korvane {

class DspMeter {
public:
    // A monotonic clock in nanoseconds; tests feed fake times.
    class Clock {
    public:
        virtual ~Clock() = default;
        virtual int64_t nowNs() const = 0;
    };
    static const Clock& steadyClock();

    static constexpr int64_t kWindowNs = 100'000'000;  // busy time is summed over 100 ms windows

    explicit DspMeter(const Clock& clock = steadyClock()) : clock_(clock) {}
    DspMeter(const DspMeter&) = delete;
    DspMeter& operator=(const DspMeter&) = delete;

    // The thread that starts and stops the output stream: the reading restarts from 0 with
    // every start and is 0 while stopped.
    void start();
    void stop();
    bool running() const { return running_.load(std::memory_order_acquire); }

    // The audio thread, around every buffer fill: atomics only, never waits.
    void begin();
    void end();

    // Any thread: 0..100.
    int reading() const;
    // The same share in hundredths of a percent, 0..10000: the render loop takes well under one
    // percent of a buffer's time, where the whole-number reading shows only 0.
    int readingHundredths() const;

private:
    // The published reading carries the run it belongs to, so a late mark of an earlier run
    // never shows after a restart; its low word holds the percentage and, above it, the
    // hundredths.
    static uint64_t pack(uint32_t run, int percent, int hundredths) {
        return (uint64_t{run} << 32) | (static_cast<uint32_t>(hundredths) << 8) | static_cast<uint32_t>(percent);
    }
    // The published low word of the current run, 0 while stopped.
    uint32_t published() const;

    const Clock& clock_;
    std::atomic<uint32_t> run_{0};
    std::atomic<bool> running_{false};
    std::atomic<uint64_t> published_{0};

    // Audio-thread state, reset when a new run is seen.
    uint32_t seenRun_ = 0;
    int64_t windowStart_ = 0;
    int64_t fillStart_ = 0;
    int64_t busy_ = 0;
    double smoothed_ = 0;
};

}  // namespace korvane
