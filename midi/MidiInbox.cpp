/*
 * Senders stamp each event from one shared counter, queue it in their own lane and then write to
 * the eventfd. The reader compares the lanes' heads and takes the lowest stamp. It calls
 * acknowledge before taking: a push after that read makes the descriptor readable again, whereas
 * acknowledging last could erase the signal of an event not yet seen.
 */
#include "midi/MidiInbox.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace korvane {

MidiEvent MidiEvent::fromBytes(const uint8_t* bytes, size_t n, uint32_t timeStamp) {
    MidiEvent e;
    e.timeStamp = timeStamp;
    if (n == 0) return e;
    e.status = bytes[0];
    if (e.status == 0xF0) {
        e.sysexLength = static_cast<uint32_t>(n);
        return e;
    }
    if (n > 1) e.data1 = bytes[1];
    if (n > 2) e.data2 = bytes[2];
    return e;
}

MidiInbox::MidiInbox() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

MidiInbox::~MidiInbox() {
    if (fd_ >= 0) ::close(fd_);
}

void MidiInbox::push(int lane, const MidiEvent& e) noexcept {
    const uint64_t order = arrivals_.fetch_add(1, std::memory_order_relaxed);
    if (!lanes_[static_cast<size_t>(lane)].push({order, e})) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // Written after the event is queued, so a reader woken by it finds the event there.
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
}

bool MidiInbox::take(MidiEvent& e) noexcept {
    int first = -1;
    for (int i = 0; i < kLanes; ++i) {
        const auto k = static_cast<size_t>(i);
        // A popped head stays in peeked_ until it is handed out: of heads 7 and 5, event 5 goes
        // now and 7 is compared again on the next call.
        if (!hasPeeked_[k]) hasPeeked_[k] = lanes_[k].pop(peeked_[k]);
        if (hasPeeked_[k] && (first < 0 || peeked_[k].order < peeked_[static_cast<size_t>(first)].order))
            first = i;
    }
    if (first < 0) return false;
    e = peeked_[static_cast<size_t>(first)].event;
    hasPeeked_[static_cast<size_t>(first)] = false;
    return true;
}

void MidiInbox::acknowledge() noexcept {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(fd_, &count, sizeof count);
}

void MidiInbox::clear() noexcept {
    acknowledge();
    MidiEvent e;
    while (take(e)) {
    }
}

bool MidiInbox::wait(int timeoutMs) const {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) > 0;
}

}  // namespace korvane
