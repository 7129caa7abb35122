// Stand-ins around an output stream: a render callback that numbers its buffers, a sink that
// keeps what it is handed, and a wait that polls instead of sleeping a fixed time.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "audio/StreamSink.h"
#include "audio/WaveOut.h"

namespace korvane::test {

// Sample i of call c is (c * 1000 + i) mod 32768: every buffer is recognisable.
inline int16_t numberedSample(uint64_t call, uint32_t i) { return static_cast<int16_t>((call * 1000 + i) % 32768); }

class NumberedRender : public RenderCallback {
public:
    void MMWaveOut1BufferLoad(WaveHdr& h, bool& more) override {
        const uint64_t c = calls.load();
        if (c == 0) firstThread = std::this_thread::get_id();
        else if (std::this_thread::get_id() != firstThread) otherThread = true;
        while (c >= releasedUpTo.load()) std::this_thread::yield();  // a test may hold the refills back
        for (uint32_t i = 0; i < h.dwBufferLength / 2; ++i) {
            const auto s = static_cast<uint16_t>(numberedSample(c, i));
            h.lpData[2 * i] = static_cast<uint8_t>(s & 0xFF);
            h.lpData[2 * i + 1] = static_cast<uint8_t>(s >> 8);
        }
        h.dwBytesRecorded = h.dwBufferLength;
        more = true;
        calls.store(c + 1);
    }
    void setStreamRunning(bool r) override { streamRunning = r; }

    std::atomic<uint64_t> calls{0};
    std::atomic<uint64_t> releasedUpTo{UINT64_MAX};
    std::atomic<bool> streamRunning{false};
    std::thread::id firstThread;
    std::atomic<bool> otherThread{false};
};

class KeepingSink : public StreamSink {
public:
    void streamOpened() override {
        if (failOpen) throw std::runtime_error("cannot create the file");
        ++opened;
    }
    void streamClosed() override { ++closed; }
    void bufferPlayed(const uint8_t* bytes, uint32_t n) override {
        std::vector<int16_t> b(n / 2);
        for (uint32_t i = 0; i < n / 2; ++i) b[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        std::lock_guard<std::mutex> lock(m);
        buffers.push_back(std::move(b));
    }
    size_t count() {
        std::lock_guard<std::mutex> lock(m);
        return buffers.size();
    }

    std::mutex m;
    std::vector<std::vector<int16_t>> buffers;
    int opened = 0, closed = 0;
    bool failOpen = false;
};

// Polls until done() holds, for at most a few seconds; returns whether it did.
inline bool waitFor(const std::function<bool()>& done, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Waits until the service thread has refilled what the device played, as far as the stream wakes
// it: played buffers are refilled in whole batches of refillBatch(). For a device that plays
// whole buffers one at a time, each followed by this wait.
inline bool refilled(const WaveOut& s) {
    return waitFor([&] {
        const uint64_t played = s.buffersPlayed();
        return s.buffersFilled() >= played + static_cast<uint64_t>(s.NumBuffers()) - played % s.refillBatch();
    });
}

}  // namespace korvane::test
