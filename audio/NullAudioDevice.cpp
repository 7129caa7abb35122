/*
 * A thread pulls one period from the source, then sleeps until an absolute deadline that moves on
 * by one period each time, so the time spent pulling does not add up as drift. open() must come
 * before start(), which otherwise does nothing, and close() joins the thread before it lets go of
 * the source.
 */
#include "audio/NullAudioDevice.h"

#include <time.h>

#include <cerrno>

namespace korvane {

namespace {

void addNs(timespec& t, long long ns) {
    const long long total = t.tv_nsec + ns;
    t.tv_sec += static_cast<time_t>(total / 1'000'000'000);
    t.tv_nsec = static_cast<long>(total % 1'000'000'000);
}

long long diffNs(const timespec& a, const timespec& b) {
    return (static_cast<long long>(a.tv_sec) - b.tv_sec) * 1'000'000'000 + (a.tv_nsec - b.tv_nsec);
}

}  // namespace

NullAudioDevice::NullAudioDevice() { sem_init(&wake_, 0, 0); }

NullAudioDevice::~NullAudioDevice() {
    stop();
    sem_destroy(&wake_);
}

void NullAudioDevice::open(AudioSource& source, unsigned periodFrames) {
    period_.assign(periodFrames > 0 ? periodFrames : 441, 0);
    source_ = &source;
}

void NullAudioDevice::start() {
    if (thread_.joinable() || source_ == nullptr) return;
    quit_.store(false);
    // stop() posts even if the thread sees quit_ before it waits; a post left over would end the
    // next thread's first wait early.
    while (sem_trywait(&wake_) == 0) {
    }
    thread_ = std::thread([this] { run(); });
}

void NullAudioDevice::stop() {
    if (!thread_.joinable()) return;
    quit_.store(true);
    sem_post(&wake_);
    thread_.join();
}

void NullAudioDevice::close() {
    stop();
    source_ = nullptr;
}

void NullAudioDevice::run() {
    // 441 frames last exactly 10,000,000 ns.
    const long long periodNs = static_cast<long long>(period_.size()) * 1'000'000'000 / 44100;
    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    while (!quit_.load(std::memory_order_acquire)) {
        source_->pull(period_.data(), period_.size());
        addNs(next, periodNs);
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        // After a long stall (a suspended machine) the clock starts afresh instead of racing to
        // catch up.
        if (diffNs(now, next) > 10 * periodNs) next = now;
        // Only a wait interrupted by a signal is resumed, with the same deadline; a timeout or
        // stop()'s post goes on to the quit_ check.
        while (sem_clockwait(&wake_, CLOCK_MONOTONIC, &next) != 0 && errno == EINTR) {
        }
    }
}

}  // namespace korvane
