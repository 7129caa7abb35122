// A bounded lock-free ring of bytes for one producer thread and one consumer thread, allocated
// once. Unlike SpscQueue's fixed items it takes records of any length whole or not at all, and
// tells the consumer how many bytes are still waiting.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace korvane {

class ByteRing {
public:
    // capacity: a power of two.
    explicit ByteRing(size_t capacity) : bytes_(capacity), mask_(capacity - 1) {}

    size_t capacity() const { return bytes_.size(); }

    // ---- producer ----
    size_t space() const noexcept { return bytes_.size() - (pending_ - tail_.load(std::memory_order_acquire)); }
    // n <= space(); stays invisible to the consumer until publish().
    void write(const void* data, size_t n) noexcept {
        copyIn(pending_, static_cast<const uint8_t*>(data), n);
        pending_ += n;
    }
    void publish() noexcept { head_.store(pending_, std::memory_order_release); }

    // ---- consumer ----
    size_t available() const noexcept { return head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_relaxed); }
    // n <= available().
    void read(void* out, size_t n) noexcept {
        const uint64_t tail = tail_.load(std::memory_order_relaxed);
        copyOut(tail, static_cast<uint8_t*>(out), n);
        tail_.store(tail + n, std::memory_order_release);
    }

    // Empties the ring; only while neither side is using it.
    void clear() noexcept {
        pending_ = 0;
        head_.store(0, std::memory_order_relaxed);
        tail_.store(0, std::memory_order_relaxed);
    }

private:
    void copyIn(uint64_t at, const uint8_t* p, size_t n) noexcept {
        const size_t from = at & mask_;
        const size_t first = n < bytes_.size() - from ? n : bytes_.size() - from;
        std::memcpy(bytes_.data() + from, p, first);
        std::memcpy(bytes_.data(), p + first, n - first);
    }
    void copyOut(uint64_t at, uint8_t* p, size_t n) const noexcept {
        const size_t from = at & mask_;
        const size_t first = n < bytes_.size() - from ? n : bytes_.size() - from;
        std::memcpy(p, bytes_.data() + from, first);
        std::memcpy(p + first, bytes_.data(), n - first);
    }

    std::vector<uint8_t> bytes_;
    size_t mask_;
    uint64_t pending_ = 0;  // the producer's own head, ahead of head_ until published
    alignas(64) std::atomic<uint64_t> head_{0};
    alignas(64) std::atomic<uint64_t> tail_{0};
};

}  // namespace korvane
