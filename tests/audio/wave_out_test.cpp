// The output stream over the manual device: the ring, the prefill and refill order, the chain,
// the buffer settings and the device errors, stepped buffer by buffer.
#include "audio/WaveOut.h"

#include <gtest/gtest.h>

#include <cmath>

#include "audio/DspMeter.h"
#include "audio/ManualAudioDevice.h"
#include "audio/NullAudioDevice.h"
#include "tests/audio/StreamFixture.h"
#include "tests/engine/VoiceFixture.h"

namespace korvane {
namespace {

using test::numberedSample;
using test::waitFor;

// A stream over a stepped device, with the render and sink that record what it does. The stream
// owns both devices; the raw pointers kept here only let a test step or fail them, and hold good
// as long as the stream does.
struct Rig {
    explicit Rig(int32_t buffers = 4, double rate = kEngineRate, bool withFallback = false) {
        auto d = std::make_unique<ManualAudioDevice>(rate);
        device = d.get();
        std::unique_ptr<AudioDevice> f;
        // Without a fallback the stream gets a null pointer as its second device, so an open that
        // fails reaches the caller as an exception.
        if (withFallback) {
            auto m = std::make_unique<ManualAudioDevice>();
            fallback = m.get();
            f = std::move(m);
        }
        stream = std::make_unique<WaveOut>(render, std::move(d), std::move(f));
        stream->setNumBuffers(buffers);
        stream->setSink(&sink);
    }
    // One device callback, then the wait until the service thread has refilled what it played.
    std::vector<int16_t> play(size_t frames) {
        // The wait makes the counts a test reads next settled ones. Tests that hold refills back,
        // or count wake-ups short of a batch, step the device directly instead.
        std::vector<int16_t> out = device->play(frames);
        EXPECT_TRUE(test::refilled(*stream));
        return out;
    }

    // Members are destroyed in reverse order, so the stream, declared last, goes first, while the
    // render and the sink it was given still exist.
    test::NumberedRender render;
    test::KeepingSink sink;
    ManualAudioDevice* device = nullptr;
    ManualAudioDevice* fallback = nullptr;
    std::unique_ptr<WaveOut> stream;
};

// The 441 samples that render call number `call`, counted from 0, is expected to have written: one
// whole buffer at the default size.
std::vector<int16_t> numbered(uint64_t call) {
    std::vector<int16_t> b(441);
    for (uint32_t i = 0; i < 441; ++i) b[i] = numberedSample(call, i);
    return b;
}

TEST(WaveOut, PrefillsTheRingThenRefillsEachPlayedBufferAfterHandingItOn) {
    Rig rig(5);
    rig.stream->Start();
    // Before the device's first callback the whole ring is filled, on the stream's own thread.
    EXPECT_EQ(rig.render.calls.load(), 5u);
    EXPECT_NE(rig.render.firstThread, std::this_thread::get_id());
    EXPECT_TRUE(rig.device->running());
    EXPECT_EQ(rig.device->periodFrames(), 441u);
    EXPECT_TRUE(rig.render.streamRunning);
    EXPECT_EQ(rig.sink.opened, 1);

    // Twelve buffers go round the ring of five more than twice: calls 0 to 4 come from the
    // prefill, 5 to 11 from refilled slots. A ring of five refills one buffer at a time, so after
    // the first callback the count is 6.
    for (uint64_t k = 0; k < 12; ++k) {
        EXPECT_EQ(rig.play(441), numbered(k)) << k;
        EXPECT_EQ(rig.render.calls.load(), 5 + k + 1);
    }
    // The sink got each buffer as played, before its slot held the next one.
    ASSERT_EQ(rig.sink.count(), 12u);
    for (uint64_t k = 0; k < 12; ++k) EXPECT_EQ(rig.sink.buffers[k], numbered(k)) << k;
    EXPECT_FALSE(rig.render.otherThread.load());
    EXPECT_EQ(rig.stream->lateBuffers(), 0u);

    rig.stream->Close();
    EXPECT_EQ(rig.sink.closed, 1);
    EXPECT_FALSE(rig.render.streamRunning);
}

TEST(WaveOut, TheServiceThreadRefillsInBatchesOfAQuarterOfTheRingInOrder) {
    struct Case {
        int32_t ring;
        uint32_t batch;
    };
    // The batch is the ring divided by four, rounded down, but at least one: 2 / 4 gives 0 and
    // becomes 1, 5 / 4 gives 1, 60 / 4 gives 15.
    for (const Case c : {Case{2, 1}, Case{5, 1}, Case{8, 2}, Case{60, 15}}) {
        SCOPED_TRACE(c.ring);
        Rig rig(c.ring);
        rig.stream->Start();
        EXPECT_EQ(rig.stream->refillBatch(), c.batch);
        const uint64_t ring = static_cast<uint64_t>(c.ring);
        for (uint64_t round = 1; round <= 3; ++round) {
            // Refills held back, so that the service thread's own look now and then cannot free
            // slots under the device and change what it counts.
            rig.render.releasedUpTo = rig.render.calls.load();
            const uint64_t wakes = rig.stream->wakeUps();
            // Plays one buffer fewer than a batch, so the single callback after the loop completes
            // it. With a batch of one the loop does not run and that callback alone must wake the
            // thread.
            for (uint32_t k = 1; k < c.batch; ++k) {
                // Taken first: the order in which a call's arguments are evaluated differs between compilers.
                const uint64_t next = rig.stream->buffersPlayed();
                EXPECT_EQ(rig.device->play(441), numbered(next));
            }
            // Short of a batch nobody is woken: the ring only grows shorter.
            EXPECT_EQ(rig.stream->wakeUps(), wakes);
            rig.device->play(441);
            EXPECT_EQ(rig.stream->wakeUps(), wakes + 1);
            rig.render.releasedUpTo = UINT64_MAX;
            // The next round takes the call count as its limit for holding refills back, so this
            // batch has to be finished first. For the ring of 60 the count reaches 75, 90 and 105.
            ASSERT_TRUE(waitFor([&] { return rig.render.calls.load() == ring + round * c.batch; }));
        }
        ASSERT_TRUE(waitFor([&] { return rig.sink.count() == 3 * c.batch; }));
        for (uint64_t k = 0; k < 3 * c.batch; ++k) EXPECT_EQ(rig.sink.buffers[k], numbered(k)) << k;
        // Then the ring plays on from the refilled slots.
        for (uint64_t k = 3 * c.batch; k < 3 * c.batch + ring; ++k) EXPECT_EQ(rig.device->play(441), numbered(k)) << k;
        EXPECT_EQ(rig.stream->lateBuffers(), 0u);
        rig.stream->Close();
    }
}

TEST(WaveOut, StopHandsOnTheBuffersPlayedSinceTheLastRefill) {
    // A ring of 60 refills 15 at a time. The first 15 buffers are handed on with their refill; the
    // 5 played after them are still waiting when Stop is called.
    Rig rig(60);
    rig.stream->Start();
    for (int k = 0; k < 15; ++k) rig.device->play(441);
    ASSERT_TRUE(waitFor([&] { return rig.render.calls.load() == 75; }));  // one batch refilled
    const uint64_t wakes = rig.stream->wakeUps();
    for (int k = 0; k < 5; ++k) rig.device->play(441);
    EXPECT_EQ(rig.stream->wakeUps(), wakes);  // short of a batch: nobody is woken for them
    rig.stream->Stop();
    ASSERT_EQ(rig.sink.count(), 20u);
    for (uint64_t k = 0; k < 20; ++k) EXPECT_EQ(rig.sink.buffers[k], numbered(k)) << k;
    // Stop hands the five waiting buffers to the sink but renders nothing into their slots, so the
    // count stays at the prefill plus one batch.
    EXPECT_EQ(rig.render.calls.load(), 60u + 15u);
    rig.stream->Close();
}

TEST(WaveOut, DeviceCallbacksOfAnySizeGetTheRenderedStreamInOrder) {
    // Periods smaller than, equal to and larger than a buffer. With 100 frames the fifth callback
    // takes the last 41 samples of buffer 0 and the first 59 of buffer 1; with 1000 the first
    // callback takes two whole buffers and 118 samples of the third.
    for (const size_t period : {size_t{100}, size_t{441}, size_t{1000}}) {
        SCOPED_TRACE(period);
        Rig rig(4);
        rig.stream->Start();
        std::vector<int16_t> got;
        while (got.size() < 441 * 10) {
            const std::vector<int16_t> p = rig.play(period);
            got.insert(got.end(), p.begin(), p.end());
        }
        // Position i in the joined output belongs to render call i / 441, sample i % 441: position
        // 1000 is sample 118 of call 2. The last callback may run past 4410 frames, and that
        // surplus is not compared.
        for (size_t i = 0; i < 441 * 10; ++i) ASSERT_EQ(got[i], numberedSample(i / 441, i % 441)) << i;
        EXPECT_EQ(rig.stream->lateBuffers(), 0u);
    }
}

TEST(WaveOut, AnEmptyRingPlaysSilenceAndCountsALateBuffer) {
    Rig rig(2);
    // Set before Start, and equal to the ring's size: the prefill's two calls go through and the
    // first refill is the one that waits.
    rig.render.releasedUpTo = 2;  // refills wait
    rig.stream->Start();
    rig.device->play(441);
    rig.device->play(441);
    EXPECT_EQ(rig.device->play(441), std::vector<int16_t>(441, 0));
    EXPECT_EQ(rig.device->play(100), std::vector<int16_t>(100, 0));
    // Both callbacks that found the ring empty count once, the one of 100 frames as much as the
    // one of 441.
    EXPECT_EQ(rig.stream->lateBuffers(), 2u);
    rig.render.releasedUpTo = UINT64_MAX;
    ASSERT_TRUE(waitFor([&] { return rig.stream->buffersFilled() == 4; }));
    // The silence is put in between and replaces nothing: the sound goes on with call 2, the one
    // that was due when the ring ran dry.
    EXPECT_EQ(rig.device->play(441), numbered(2));
    rig.stream->Close();
    rig.stream->Open();
    EXPECT_EQ(rig.stream->lateBuffers(), 0u);  // counted per opening
}

TEST(WaveOut, StopReturnsWithTheCallbackQuietAndStartPrefillsAgain) {
    Rig rig(4);
    rig.stream->Start();
    rig.play(441);
    rig.stream->Stop();
    EXPECT_FALSE(rig.stream->running());
    EXPECT_TRUE(rig.stream->isOpen());
    EXPECT_FALSE(rig.device->running());
    EXPECT_FALSE(rig.render.streamRunning);
    // A device that still called back would find nothing refilled: Stop has ended the service
    // thread, so what is counted now is final.
    const uint64_t calls = rig.render.calls.load();
    rig.device->play(441 * 3);
    EXPECT_EQ(rig.render.calls.load(), calls);

    rig.stream->Start();
    // The three buffers or more left in the ring at the Stop are not taken up again: Start renders
    // four new ones.
    EXPECT_EQ(rig.render.calls.load(), calls + 4);
    // This count begins again at each Start, unlike the render position, which runs on over the
    // stream's life.
    EXPECT_EQ(rig.stream->buffersFilled(), 4u);
    EXPECT_EQ(rig.sink.opened, 1);  // still the same opening
}

// The positions a window shows the tick's changes by: counted over the stream's life, so a
// change stamped before a Stop is never waited for after the next Start.
TEST(WaveOut, RenderAndPlayPositionsRunOnAcrossStarts) {
    Rig rig(4);
    EXPECT_EQ(rig.stream->renderPosition(), 0u);
    rig.stream->Start();
    EXPECT_EQ(rig.stream->renderPosition(), 4u);  // the ring, filled ahead of the device
    EXPECT_EQ(rig.stream->playPosition(), 0u);
    rig.play(441);
    rig.play(441);
    EXPECT_EQ(rig.stream->playPosition(), 2u);
    EXPECT_EQ(rig.stream->renderPosition(), 6u);
    rig.stream->Stop();
    // Two buffers were played and four were still in the ring. Stop moves the play position over
    // those four, from 2 to 6, so that nothing stamped up to 6 stays pending.
    EXPECT_EQ(rig.stream->playPosition(), 6u);  // stopped: everything rendered is done with
    rig.stream->Start();
    // The new prefill adds its four buffers to the 6 rendered before, while the play position
    // waits at 6 until the device takes the first of them.
    EXPECT_EQ(rig.stream->renderPosition(), 10u);
    EXPECT_EQ(rig.stream->playPosition(), 6u);
    rig.play(441);
    EXPECT_EQ(rig.stream->playPosition(), 7u);
}

TEST(WaveOut, BufferSettingsAreHeldToTheirLimitsAndTakeEffectAtTheNextOpen) {
    struct Case {
        int32_t set, count;
    };
    // A count below 2 is ignored and leaves the 60 the rig was made with; one above 500 is cut to
    // 500.
    for (const Case c : {Case{1, 60}, Case{0, 60}, Case{-7, 60}, Case{2, 2}, Case{120, 120}, Case{500, 500},
                         Case{501, 500}, Case{1000, 500}}) {
        Rig rig(60);
        rig.stream->setNumBuffers(c.set);
        EXPECT_EQ(rig.stream->NumBuffers(), c.count) << c.set;
    }
    // Sizes are in bytes, two to a sample: 882 bytes are 441 samples. Anything under 32 is raised
    // to 32, and an odd size drops to the even one below, as 11025 to 11024.
    for (const Case c : {Case{0, 32}, Case{31, 32}, Case{33, 32}, Case{882, 882}, Case{11025, 11024}}) {
        Rig rig;
        rig.stream->setBufferSize(c.set);
        EXPECT_EQ(rig.stream->BufferSize(), c.count) << c.set;
    }

    Rig rig(3);
    rig.stream->Open();
    EXPECT_THROW(rig.stream->setNumBuffers(8), std::runtime_error);
    EXPECT_THROW(rig.stream->setBufferSize(400), std::runtime_error);
    // Only a change is refused while the stream is open; setting the count it already has goes
    // through.
    EXPECT_NO_THROW(rig.stream->setNumBuffers(3));
    EXPECT_NO_THROW(rig.stream->setNumBuffers(1));  // ignored, so nothing changes
    rig.stream->Close();
    rig.stream->setNumBuffers(8);
    rig.stream->setBufferSize(400);
    rig.stream->Start();
    EXPECT_EQ(rig.render.calls.load(), 8u);
    // 400 bytes are 200 frames, and the device is asked for periods of one buffer.
    EXPECT_EQ(rig.device->periodFrames(), 200u);
    EXPECT_EQ(rig.device->play(200).size(), 200u);
    // A ring of eight has a batch of two, so this one buffer wakes nobody. It reaches the sink
    // when the service thread next looks by itself, which is why the test waits.
    ASSERT_TRUE(waitFor([&] { return rig.sink.count() == 1; }));
    EXPECT_EQ(rig.sink.buffers[0].size(), 200u);
}

TEST(WaveOut, DeviceErrorsCarryTheirOperationAndLeaveTheStreamClosedOrStopped) {
    {
        Rig rig;
        // The manual device fails once for each text set: the second Start below opens without the
        // field being cleared.
        rig.device->failOpen = "no such device";
        try {
            rig.stream->Start();
            FAIL();
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "WaveOutOpen: no such device");
        }
        EXPECT_FALSE(rig.stream->isOpen());
        EXPECT_EQ(rig.render.calls.load(), 0u);
        EXPECT_EQ(rig.sink.opened, 0);
        rig.stream->Start();  // the next try opens
        EXPECT_TRUE(rig.stream->running());
    }
    {
        Rig rig(3);
        // Here the device has opened and the ring is prefilled before the failure, so the stream
        // ends up stopped but still open, and the engine side is told it is not running.
        rig.device->failStart = "busy";
        try {
            rig.stream->Start();
            FAIL();
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "WaveOutRestart: busy");
        }
        EXPECT_FALSE(rig.stream->running());
        EXPECT_TRUE(rig.stream->isOpen());
        EXPECT_FALSE(rig.render.streamRunning);
        // The service thread the prefill started has ended again: nothing refills what is played.
        const uint64_t calls = rig.render.calls.load();
        rig.device->play(441);
        EXPECT_EQ(rig.render.calls.load(), calls);
    }
    {
        Rig rig;
        rig.stream->Start();
        // The device's error is passed on, yet the stream still counts as stopped; a caller that
        // catches it need not stop again.
        rig.device->failStop = "stuck";
        try {
            rig.stream->Stop();
            FAIL();
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "WaveOutReset: stuck");
        }
        EXPECT_FALSE(rig.stream->running());
        EXPECT_FALSE(rig.render.streamRunning);
    }
    {
        Rig rig;
        rig.stream->Start();
        // A failing close still finishes the closing: the sink is told, and the same stream can be
        // opened again.
        rig.device->failClose = "gone";
        try {
            rig.stream->Close();
            FAIL();
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "WaveOutClose: gone");
        }
        EXPECT_FALSE(rig.stream->isOpen());
        EXPECT_EQ(rig.sink.closed, 1);
        rig.stream->Open();
        EXPECT_TRUE(rig.stream->isOpen());
    }
}

TEST(WaveOut, ASinkThatCannotOpenFailsTheOpenAndClosesTheDevice) {
    // The failure is in the sink, not the device, and must not leave the device open behind a
    // stream that reports itself closed.
    Rig rig;
    rig.sink.failOpen = true;
    EXPECT_THROW(rig.stream->Open(), std::runtime_error);
    EXPECT_FALSE(rig.stream->isOpen());
    EXPECT_FALSE(rig.device->isOpen());
}

TEST(WaveOut, FallsBackToTheSilentDeviceAndSaysSoOnce) {
    Rig rig(3, kEngineRate, true);
    rig.device->failOpen = "no server";
    rig.stream->Start();
    EXPECT_EQ(rig.stream->device(), rig.fallback);
    EXPECT_EQ(rig.stream->notice(), WaveOut::kSilentNotice);
    // Reading the notice clears it, so a window that polls shows it once.
    EXPECT_EQ(rig.stream->notice(), "");
    EXPECT_EQ(rig.fallback->play(441), numbered(0));
    rig.stream->Close();

    // Set again because the first text was used up. The second fall back gives no notice, even
    // though the stream was closed in between.
    rig.device->failOpen = "still no server";
    rig.stream->Open();
    EXPECT_EQ(rig.stream->device(), rig.fallback);
    EXPECT_EQ(rig.stream->notice(), "");
    rig.stream->Close();
    rig.stream->Open();  // the real device again once it opens
    EXPECT_EQ(rig.stream->device(), rig.device);
}

TEST(WaveOut, ADeviceThatStopsAskingIsReportedOnceAndReopenedByTheNextStart) {
    Rig rig(3);
    // The manual device calls back only when stepped, so simply not playing for 30 ms looks like a
    // device that has gone away.
    rig.stream->setLostAfterMs(30);
    rig.stream->Start();
    rig.play(441);
    ASSERT_TRUE(waitFor([&] { return rig.stream->deviceLost(); }));
    EXPECT_EQ(rig.stream->notice(), WaveOut::kLostNotice);
    // Two more rounds: at least one whole look at the silent device after it was found gone.
    const uint64_t rounds = rig.stream->serviceRounds();
    ASSERT_TRUE(waitFor([&] { return rig.stream->serviceRounds() >= rounds + 2; }));
    EXPECT_EQ(rig.stream->notice(), "");
    rig.stream->Stop();
    rig.stream->Start();
    EXPECT_EQ(rig.device->opens, 2);
    EXPECT_FALSE(rig.stream->deviceLost());
    EXPECT_EQ(rig.sink.opened, 1);
    // Three prefill calls and one refill used up calls 0 to 3, so the first buffer after the
    // restart is call 4.
    EXPECT_EQ(rig.device->play(441), numbered(4));
}

TEST(WaveOut, ADeviceAtAnotherRatePlaysThroughTheResamplerAtThePitch) {
    struct Sine : RenderCallback {
        void MMWaveOut1BufferLoad(WaveHdr& h, bool& more) override {
            for (uint32_t i = 0; i < h.dwBufferLength / 2; ++i, ++n) {
                const auto s = static_cast<uint16_t>(static_cast<int16_t>(std::lrint(
                    16384 * std::sin(2 * 3.14159265358979323846 * 440 * static_cast<double>(n) / 44100))));
                h.lpData[2 * i] = static_cast<uint8_t>(s & 0xFF);
                h.lpData[2 * i + 1] = static_cast<uint8_t>(s >> 8);
            }
            h.dwBytesRecorded = h.dwBufferLength;
            more = true;
        }
        void setStreamRunning(bool) override {}
        uint64_t n = 0;
    } sine;
    auto d = std::make_unique<ManualAudioDevice>(48000);
    ManualAudioDevice* device = d.get();
    WaveOut stream(sine, std::move(d));
    stream.setNumBuffers(4);
    stream.Start();
    std::vector<float> out;
    for (int k = 0; k < 100; ++k) {
        // 480 frames at 48000 Hz last 10 ms, as long as one 441-sample buffer at 44100, so a
        // callback uses up about one buffer. The hundred callbacks give one second of sound.
        const std::vector<float> p = device->playResampled(480);
        out.insert(out.end(), p.begin(), p.end());
        ASSERT_TRUE(waitFor([&] { return stream.buffersFilled() >= stream.buffersPlayed() + 4; }));
    }
    EXPECT_EQ(stream.lateBuffers(), 0u);
    std::vector<double> x;
    // Skips the first 0.1 s, where the sound starts, then places each rising crossing between two
    // frames by a straight line: values -0.1 and 0.3 cross a quarter of the way along.
    for (size_t k = 4800; k + 1 < out.size(); ++k)
        if (out[k] <= 0 && out[k + 1] > 0) x.push_back(k + out[k] / (out[k] - out[k + 1]));
    ASSERT_GT(x.size(), 50u);
    // N crossings enclose N - 1 periods. Without the conversion the sine would come out at 440 *
    // 48000 / 44100, about 479 Hz.
    EXPECT_NEAR((x.size() - 1) * 48000.0 / (x.back() - x.front()), 440.0, 0.01);
}

TEST(WaveOut, MarksEveryFillOnTheMeterWhileStarted) {
    class TickingClock final : public DspMeter::Clock {
    public:
        int64_t nowNs() const override { return now += 10'000'000; }
        // Mutable because reading the time is a const call that moves it on, and atomic because
        // the fills are marked on the service thread, not the test's.
        mutable std::atomic<int64_t> now{0};
    } clock;
    DspMeter meter(clock);
    test::NumberedRender render;
    auto d = std::make_unique<ManualAudioDevice>();
    ManualAudioDevice* device = d.get();
    WaveOut stream(render, std::move(d), nullptr, &meter);
    stream.setNumBuffers(60);
    stream.Start();
    // Every mark moves the clock by 10 ms, so half the time is inside the fills.
    EXPECT_EQ(meter.reading(), 50);
    device->play(441);
    stream.Stop();
    EXPECT_EQ(meter.reading(), 0);
}

TEST(WaveOut, PlaysTheEngineExactlyAsItRendersAndTellsItWhenItRuns) {
    test::Voice played, direct;
    // Both engines get the same note, so rendering one directly gives the reference for the one
    // played through the stream. They must be advanced by the same number of samples to stay
    // comparable.
    for (test::Voice* v : {&played, &direct}) v->e().PlayNote(440, 660);
    auto d = std::make_unique<ManualAudioDevice>();
    ManualAudioDevice* device = d.get();
    WaveOut stream(played.e(), std::move(d));
    stream.setNumBuffers(3);
    stream.Start();
    EXPECT_TRUE(played.e().streamRunning());
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ(device->play(441), direct.samples(441)) << k;
        ASSERT_TRUE(waitFor([&] { return stream.buffersFilled() >= stream.buffersPlayed() + 3; }));
    }
    stream.Stop();
    EXPECT_FALSE(played.e().streamRunning());
}

TEST(WaveOut, TheSilentDeviceTakesBuffersInRealTimeUntilStopped) {
    test::NumberedRender render;
    WaveOut stream(render, std::make_unique<NullAudioDevice>());
    stream.setNumBuffers(2);
    stream.Start();
    // Two calls are the prefill; the other three can only follow buffers the device has taken by
    // its own clock, since nothing steps it here.
    ASSERT_TRUE(waitFor([&] { return render.calls.load() >= 5; }));
    // Stop returns with the device's clock and the service thread ended (joined), so nothing is
    // taken after it; the next Start prefills the ring afresh and the clock takes buffers again.
    stream.Stop();
    const uint64_t calls = render.calls.load();
    EXPECT_EQ(stream.playPosition(), stream.renderPosition());
    stream.Start();
    // At least, not exactly, two: the clock is running again and may have taken a buffer before
    // the count is read.
    EXPECT_GE(render.calls.load(), calls + 2);
    ASSERT_TRUE(waitFor([&] { return render.calls.load() >= calls + 5; }));
    stream.Close();
}

TEST(WaveOut, ABufferReportedEmptyOrWithoutMoreEndsTheRefilling) {
    struct Ending : RenderCallback {
        void MMWaveOut1BufferLoad(WaveHdr& h, bool& more) override {
            ++calls;
            h.dwBytesRecorded = h.dwBufferLength;
            more = true;
            // Only the third call reports an end; a fourth would report a full buffer again. A
            // count that stays at 3 therefore shows the stream has stopped asking, even with slots
            // of its ring of five unfilled.
            if (calls == 3) {
                if (empty) h.dwBytesRecorded = 0;
                else more = false;
            }
        }
        void setStreamRunning(bool) override {}
        bool empty = false;
        std::atomic<int> calls{0};
    };
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty);
        Ending render;
        render.empty = empty;
        auto d = std::make_unique<ManualAudioDevice>();
        ManualAudioDevice* device = d.get();
        WaveOut stream(render, std::move(d));
        stream.setNumBuffers(5);
        stream.Start();
        EXPECT_EQ(render.calls.load(), 3);
        // The buffers filled are still played; then the ring runs dry.
        for (int k = 0; k < (empty ? 2 : 3); ++k) device->play(441);
        EXPECT_EQ(stream.lateBuffers(), 0u);
        device->play(441);
        EXPECT_EQ(stream.lateBuffers(), 1u);
        EXPECT_EQ(render.calls.load(), 3);
        stream.Close();
    }
}

}  // namespace
}  // namespace korvane
