// Once started, the output stream allocates nothing: neither the device callback nor the
// service thread's refills (the sink, the ring, the conversion, the resampler). This binary
// links the allocation probes and counts every allocation made while the stream plays.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "audio/ManualAudioDevice.h"
#include "audio/StreamSink.h"
#include "audio/WaveOut.h"
#include "tests/support/RealtimeProbe.h"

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
        const long before = test::g_allocations;
        for (int k = 0; k < 300; ++k) {
            if (rate == kEngineRate) device->play(pcm, 441);
            else device->play(floats, 480);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (stream.buffersFilled() < stream.buffersPlayed() + 4 && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
        }
        EXPECT_EQ(test::g_allocations - before, 0);
        EXPECT_GT(stream.buffersPlayed(), 250u);
        EXPECT_GT(sink.sum, 0u);
        stream.Close();
    }
}

}  // namespace
}  // namespace korvane
