// Where MIDI events wait for the user-interface thread: a bounded lock-free queue per sending
// thread, merged in arrival order, and an eventfd that is readable while events wait, so the
// user interface wakes at once (a socket notifier, poll) instead of polling on a timer.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "engine/SpscQueue.h"

namespace korvane {

// One received message. A short message's bytes in order, missing bytes 0; a system-exclusive
// message is status 0xF0 with both data bytes 0 and its length.
struct MidiEvent {
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    uint32_t timeStamp = 0;    // milliseconds since the port was started
    uint32_t sysexLength = 0;  // bytes from F0 to F7 of a system-exclusive message

    // From the bytes of one message as a driver delivers it.
    static MidiEvent fromBytes(const uint8_t* bytes, size_t n, uint32_t timeStamp);
};

class MidiInbox {
public:
    // One lane per thread that sends (one per MIDI system, and a test's own).
    static constexpr int kLanes = 3;
    static constexpr size_t kCapacity = 1024;

    MidiInbox();
    ~MidiInbox();
    MidiInbox(const MidiInbox&) = delete;
    MidiInbox& operator=(const MidiInbox&) = delete;

    // The sending thread of lane: never waits or allocates. A full lane drops the event and
    // counts it.
    void push(int lane, const MidiEvent& e) noexcept;

    // The user-interface thread: the event that arrived first of all waiting ones.
    bool take(MidiEvent& e) noexcept;
    // Clears the wake-up; the caller then takes every waiting event.
    void acknowledge() noexcept;
    // Discards every waiting event.
    void clear() noexcept;

    int notifyFd() const { return fd_; }
    // Waits up to timeoutMs for an event to be waiting; true when one is.
    bool wait(int timeoutMs) const;
    uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    struct Stamped {
        uint64_t order;
        MidiEvent event;
    };

    std::array<SpscQueue<Stamped, kCapacity>, kLanes> lanes_;
    // The head of each lane, taken out to compare arrival orders.
    std::array<Stamped, kLanes> peeked_{};
    std::array<bool, kLanes> hasPeeked_{};
    std::atomic<uint64_t> arrivals_{0};
    std::atomic<uint64_t> dropped_{0};
    int fd_ = -1;
};

}  // namespace korvane
