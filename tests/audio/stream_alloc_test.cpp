// Once started, the output stream allocates nothing: neither the device callback nor the
// service thread's refills (the sink, the ring, the conversion, the resampler). This binary
// counts every allocation made through malloc and operator new while the stream plays.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>

#include "audio/ManualAudioDevice.h"
#include "audio/StreamSink.h"
#include "audio/WaveOut.h"

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

}  // namespace

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* malloc(size_t n) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1);
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1);
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1);
    return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
}

void* operator new(std::size_t n) {
    if (void* p = malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, std::size_t) noexcept { free(p); }
void operator delete[](void* p, std::size_t) noexcept { free(p); }

namespace korvane {
namespace {

class Ramp final : public RenderCallback {
public:
    void MMWaveOut1BufferLoad(WaveHdr& h, bool& more) override {
        for (uint32_t i = 0; i < h.dwBufferLength; ++i) h.lpData[i] = static_cast<uint8_t>(n_++);
        h.dwBytesRecorded = h.dwBufferLength;
        more = true;
    }
    void setStreamRunning(bool) override {}

private:
    uint8_t n_ = 0;
};

class SummingSink final : public StreamSink {
public:
    void streamOpened() override {}
    void streamClosed() override {}
    void bufferPlayed(const uint8_t* bytes, uint32_t n) override {
        for (uint32_t i = 0; i < n; ++i) sum += bytes[i];
    }
    uint64_t sum = 0;
};

TEST(WaveOutRealtime, PlayingAllocatesNothingAtEitherRate) {
    for (const double rate : {44100.0, 48000.0}) {
        SCOPED_TRACE(rate);
        Ramp render;
        SummingSink sink;
        auto d = std::make_unique<ManualAudioDevice>(rate);
        ManualAudioDevice* device = d.get();
        WaveOut stream(render, std::move(d));
        stream.setNumBuffers(4);
        stream.setSink(&sink);
        stream.Start();
        int16_t pcm[480];
        float floats[480];
        g_allocations = 0;
        g_counting = true;
        for (int k = 0; k < 300; ++k) {
            if (rate == kEngineRate) device->play(pcm, 441);
            else device->play(floats, 480);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (stream.buffersFilled() < stream.buffersPlayed() + 4 && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
        }
        g_counting = false;
        EXPECT_EQ(g_allocations.load(), 0);
        EXPECT_GT(stream.buffersPlayed(), 250u);
        EXPECT_GT(sink.sum, 0u);
        stream.Close();
    }
}

}  // namespace
}  // namespace korvane
