// The render loop allocates nothing and takes no lock. This binary counts every allocation and
// every lock call (tests/support/RealtimeProbe) and renders a heavy patch with notes arriving
// through the queue and from the step tick.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "bench/HeavyPatch.h"
#include "tests/support/RealtimeProbe.h"

using korvane::test::g_allocations;
using korvane::test::g_locks;

using namespace korvane;

namespace {

// A step tick that plays and releases notes on the render thread, as the sequencer's does.
struct NoteClock : SequencerClock {
    explicit NoteClock(Engine& e) : engine(e) {}
    void MMHiTimer1Timer() override {
        engine.StepSampleCount = 0;
        if (++step % 3 == 0) {
            engine.ReleaseNote();
        } else {
            engine.PlayNote(110.0L * (1 + step % 5), 111.0L * (1 + step % 4));
        }
    }
    Engine& engine;
    int step = 0;
};

}  // namespace

TEST(Realtime, TheProbesCount) {
    const long allocations = g_allocations, locks = g_locks;
    auto p = std::make_unique<int>(1);
    void* q = std::malloc(16);
    asm volatile("" : : "g"(q) : "memory");  // kept: the compiler may drop a malloc freed unused
    std::free(q);
    std::mutex m;
    m.lock();
    m.unlock();
    EXPECT_GE(g_allocations - allocations, 2);
    EXPECT_GE(g_locks - locks, 1);
}

TEST(Realtime, RenderingAllocatesNothingAndTakesNoLock) {
    PatchedVoice voice(BenchPatch::kHeavy);
    Engine& e = *voice.engine;
    NoteClock clock(e);
    e.setClock(&clock);
    e.StepSamples = 2000;
    e.GateSamples = 1500;
    voice.panel.GateSlider1 = 16384;
    e.setStreamRunning(true);

    std::vector<uint8_t> bytes(2 * kBufferSamples);
    WaveHdr hdr{bytes.data(), static_cast<uint32_t>(bytes.size()), 0};
    bool more = false;
    long allocations = 0, locks = 0;
    int counter = 0;
    for (int buffer = 0; buffer < 3000; ++buffer) {
        // The user-interface side between buffers: notes through the queue, knob moves, and
        // now and then a filter driven into its failure path.
        if (buffer % 7 == 0) e.uiPlayNote(220.0L + buffer % 50, 330.0L);
        if (buffer % 11 == 0) e.uiReleaseNote();
        if (buffer % 13 == 0) e.uiRun([](void* c) { ++*static_cast<int*>(c); }, &counter);
        voice.panel.MMWheel[42] = buffer % 501;  // the distortion gains refill
        voice.panel.MMWheel[35] = buffer % 512;  // the FM tables rebuild
        voice.panel.MMWheel[19] = 1 + buffer % 999;
        if (buffer % 97 == 0) e.filter.FilterStage1 = 3e38f;

        const long a = g_allocations, l = g_locks;
        e.MMWaveOut1BufferLoad(hdr, more);
        allocations += g_allocations - a;
        locks += g_locks - l;
    }
    e.setStreamRunning(false);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);
    EXPECT_GT(counter, 0);
    EXPECT_GT(clock.step, 100);
}
