/*
 * Measures the load in windows: begin() and end() bracket each buffer fill and add up busy time,
 * and once a window is long enough end() smooths its share and publishes it as one atomic word.
 * Readers unpack that word and accept it only if its run number matches the current run.
 */
#include "audio/DspMeter.h"

#include <chrono>
#include <cmath>

namespace korvane {

static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<uint32_t>::is_always_lock_free &&
                  std::atomic<bool>::is_always_lock_free,
              "the audio thread must never wait on the meter");

namespace {

class SteadyClock final : public DspMeter::Clock {
public:
    int64_t nowNs() const override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

// How far each window's share moves the reading: a sudden change shows over a few 250 ms ticks.
constexpr double kSmoothing = 0.5;

}  // namespace

const DspMeter::Clock& DspMeter::steadyClock() {
    static const SteadyClock clock;
    return clock;
}

void DspMeter::start() {
    // The run number rises before running_ is set, so a reader that sees the new start also sees
    // the new run and rejects the old reading.
    run_.fetch_add(1, std::memory_order_acq_rel);
    running_.store(true, std::memory_order_release);
}

void DspMeter::stop() { running_.store(false, std::memory_order_release); }

void DspMeter::begin() {
    const int64_t now = clock_.nowNs();
    const uint32_t run = run_.load(std::memory_order_acquire);
    // The audio thread resets its own plain fields here, so start() never touches them.
    if (run != seenRun_) {
        seenRun_ = run;
        windowStart_ = now;
        busy_ = 0;
        smoothed_ = 0;
    }
    fillStart_ = now;
}

void DspMeter::end() {
    const int64_t now = clock_.nowNs();
    if (now > fillStart_) busy_ += now - fillStart_;
    const int64_t elapsed = now - windowStart_;
    // A window closes only at the end of a fill and may exceed 100 ms; dividing by the real
    // elapsed time keeps the share right.
    if (elapsed < kWindowNs) return;
    double share = 100.0 * static_cast<double>(busy_) / static_cast<double>(elapsed);
    if (share > 100.0) share = 100.0;
    // With 20 ms busy in every 100 ms, the reading goes 10, 15, 17.5 and on towards 20.
    smoothed_ += (share - smoothed_) * kSmoothing;
    long percent = std::lrint(smoothed_);
    if (percent > 100) percent = 100;
    if (percent < 0) percent = 0;
    long hundredths = std::lrint(smoothed_ * 100.0);
    if (hundredths > 10000) hundredths = 10000;
    if (hundredths < 0) hundredths = 0;
    published_.store(pack(seenRun_, static_cast<int>(percent), static_cast<int>(hundredths)),
                     std::memory_order_release);
    windowStart_ = now;
    busy_ = 0;
}

uint32_t DspMeter::published() const {
    if (!running_.load(std::memory_order_acquire)) return 0;
    const uint64_t p = published_.load(std::memory_order_acquire);
    if (static_cast<uint32_t>(p >> 32) != run_.load(std::memory_order_acquire)) return 0;
    return static_cast<uint32_t>(p);
}

int DspMeter::reading() const { return static_cast<int>(published() & 0xFFu); }

// Hundredths start at bit 8, above the percentage: 17.5 percent is stored as 1750 there.
int DspMeter::readingHundredths() const { return static_cast<int>(published() >> 8); }

}  // namespace korvane
