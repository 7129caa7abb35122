// The one-time message for the user that an output stream raises on any of its threads and the
// user-interface thread takes through OutputStream::notice(): the output fell back to silence,
// or the sound device went away. Raising it never waits, so the stream's service thread may.
#pragma once

#include <atomic>
#include <string>

namespace korvane {

class StreamNotice {
public:
    enum Kind : int { kNone = 0, kSilent = 1, kLost = 2 };
    static constexpr const char* kSilentText = "No sound device could be opened: the output is silent";

    // lostText: what the stream says when its device goes away (each stream says what it does next).
    explicit StreamNotice(const char* lostText) : lostText_(lostText) {}

    // The latest raised replaces one not yet taken.
    void raise(Kind kind) { kind_.store(kind, std::memory_order_release); }
    // The waiting message, once; "" when there is none.
    std::string take() {
        switch (kind_.exchange(kNone, std::memory_order_acq_rel)) {
            case kSilent:
                return kSilentText;
            case kLost:
                return lostText_;
            default:
                return {};
        }
    }

private:
    static_assert(std::atomic<int>::is_always_lock_free, "raising a notice must never wait");
    const char* lostText_;
    std::atomic<int> kind_{kNone};
};

}  // namespace korvane
