// While "Sequencer Play" is on, the host's transport runs the sequencer, every step on the
// host's sixteenth grid at its exact tempo, for as long as the transport rolls (KORVANE_SOAK_SECONDS sets how
// long the long case runs; make soak runs an hour).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "tests/plugin/DirectPlugin.h"

using namespace korvane;
using namespace korvane::test;

namespace {

// A host's transport: rolling or not, at a tempo, positions given as doubles.
struct HostClock {
    double bpm = 128.3;
    double speed = 1;
    double beat = 0;  // at the next block's first frame
    double bar, barBeat, perBar = 4, unit = 4;

    HostTransport::Report report() {
        bar = std::floor(beat / 4);
        barBeat = beat - 4 * bar;
        HostTransport::Report r;
        r.bar = &bar;
        r.barBeat = &barBeat;
        r.beatsPerBar = &perBar;
        r.beatUnit = &unit;
        r.beatsPerMinute = &bpm;
        r.speed = &speed;
        return r;
    }
    void advance(uint32_t frames) { beat += speed * frames * bpm / 60.0 / 44100.0; }
};

// Runs blocks and collects the frames on which a step began (the step clock's count is 0 on
// the sample of a tick, so after a block it tells the last one).
struct StepWatch {
    std::vector<int64_t> ticks;
    int64_t frame = 0;
    void after(DirectPlugin& p, uint32_t n) {
        frame += n;
        const int64_t tick = frame - 1 - p.plugin.instrument().engine.StepSampleCount;
        if (tick >= frame - n && (ticks.empty() || ticks.back() != tick)) ticks.push_back(tick);
    }
};

// The first frame at or after sixteenth k of a 128.3 bpm transport started at frame 0:
// k * 44100 * 60 / (128.3 * 4) = k * 6615000 / 1283, rounded up.
int64_t gridFrame(int64_t k) { return (k * 6615000 + 1282) / 1283; }

TEST(HostSyncTest, EveryStepBeginsOnTheHostsSixteenthGridForTheWholeRun) {
    const char* env = std::getenv("KORVANE_SOAK_SECONDS");
    const double seconds = env ? std::atof(env) : 600.0;
    for (bool everyBlock : {false, true}) {
        SCOPED_TRACE(everyBlock ? "position every block" : "position once");
        DirectPlugin p;
        p.control("seq_play") = 1;
        HostClock host;
        StepWatch watch;
        const auto total = static_cast<int64_t>(seconds * 44100);
        bool first = true;
        uint32_t n = 1000;
        for (int64_t done = 0; done < total; done += n) {
            n = static_cast<uint32_t>(std::min<int64_t>(700 + (done / 7) % 2900, total - done));
            HostTransport::Report r = host.report();
            p.run(n, first || everyBlock ? &r : nullptr);
            first = false;
            host.advance(n);
            watch.after(p, n);
        }
        const int64_t steps = static_cast<int64_t>(watch.ticks.size());
        ASSERT_GT(steps, static_cast<int64_t>(seconds * 128.3 / 60 * 4) - 2);
        for (int64_t k = 0; k < steps; ++k)
            if (watch.ticks[k] != gridFrame(k)) {
                ADD_FAILURE() << "step " << k << " at " << watch.ticks[k] << ", grid " << gridFrame(k);
                break;
            }
    }
}

TEST(HostSyncTest, TheTransportStartsFromStepOneAndStopsTheSequencerAsItsStopDoes) {
    DirectPlugin p;
    p.control("seq_play") = 1;
    InstrumentCore& k = p.plugin.instrument();
    HostClock host;
    host.speed = 0;
    HostTransport::Report r = host.report();
    p.run(512, &r);
    EXPECT_FALSE(k.store.SeqRunning);  // stopped transport: the sequencer rests

    // Rolling from bar 2, beat 1.3: the next sixteenth is beat 1.5 of that bar.
    host.speed = 1;
    host.beat = 9.3;
    r = host.report();
    StepWatch watch;
    watch.frame = 512;
    p.run(256, &r);
    watch.after(p, 256);
    EXPECT_TRUE(k.store.SeqRunning);
    EXPECT_TRUE(k.store.SeqRunning);
    for (int i = 0; i < 60; ++i) {
        p.run(300);
        watch.after(p, 300);
    }
    const double perStep = 44100.0 * 60 / 128.3 / 4;
    ASSERT_GE(watch.ticks.size(), 3u);
    EXPECT_EQ(watch.ticks[0], 512 + static_cast<int64_t>(std::ceil((9.5 - 9.3) * 4 * perStep - 1e-9)));
    EXPECT_EQ(watch.ticks[1], 512 + static_cast<int64_t>(std::ceil((9.75 - 9.3) * 4 * perStep - 1e-9)));
    // The first step played was step 1: after the second tick the position is step 3.
    EXPECT_EQ(k.store.CurStep, static_cast<int32_t>(1 + watch.ticks.size()));
    // The step port shows the step that sounds.
    EXPECT_EQ(p.step, static_cast<float>(watch.ticks.size()));

    // The transport stops: the sequencer stops as its Stop does.
    host.speed = 0;
    r = host.report();
    p.run(100, &r);
    EXPECT_FALSE(k.store.SeqRunning);
    EXPECT_FALSE(k.store.SeqRunning);
    EXPECT_EQ(k.store.CurStep, 1);
    EXPECT_EQ(p.step, 0.0f);
    const int32_t count = k.engine.StepSampleCount;
    p.run(4000);
    EXPECT_EQ(k.engine.StepSampleCount, count);  // the clock stands
    // Its own tempo (the port's 120) is back.
    EXPECT_EQ(k.engine.StepSamples, 5512);
}

TEST(HostSyncTest, ATempoChangeMovesTheGridAndFollowHostOffGivesTheOwnTempoBack) {
    DirectPlugin p;
    p.control("seq_play") = 1;
    InstrumentCore& k = p.plugin.instrument();
    HostClock host;
    host.bpm = 100;
    StepWatch watch;
    HostTransport::Report r = host.report();
    p.run(441, &r);
    watch.after(p, 441);
    for (int i = 0; i < 99; ++i) {
        p.run(441);
        watch.after(p, 441);
    }
    host.advance(441 * 100);
    // At 100 bpm a sixteenth is 6615 frames: steps at 0, 6615, ...
    ASSERT_GE(watch.ticks.size(), 6u);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(watch.ticks[i], static_cast<int64_t>(6615 * i));
    // 150 bpm from frame 44100 (beat 1.6667): a sixteenth is 4410 frames, the grid from there.
    host.bpm = 150;
    r = host.report();
    const size_t before = watch.ticks.size();
    for (int i = 0; i < 50; ++i) {
        p.run(441, i == 0 ? &r : nullptr);
        watch.after(p, 441);
    }
    const double startStep = 100.0 * 44100 / 60 / 44100 * 4;  // sixteenths done at 100 bpm
    const double next = std::ceil(startStep);
    EXPECT_EQ(watch.ticks[before], 44100 + static_cast<int64_t>(std::ceil((next - startStep) * 4410 - 1e-9)));
    EXPECT_EQ(watch.ticks[before + 1] - watch.ticks[before], 4410);

    // Follow host off: the sequencer plays on at its own tempo.
    p.control("follow_host") = 0;
    p.control("seq_tempo") = 60;
    p.run(441);
    EXPECT_TRUE(k.store.SeqRunning);
    EXPECT_EQ(k.engine.StepSamples, 11025);
    // Play off stops it, however the transport rolls.
    p.control("seq_play") = 0;
    p.run(441);
    EXPECT_FALSE(k.store.SeqRunning);
}

TEST(HostSyncTest, WithPlayOffARollingTransportNeverStartsTheSequencerAndNotesSound) {
    for (bool follow : {true, false}) {
        DirectPlugin p;  // the default ports
        p.control("follow_host") = follow ? 1 : 0;
        InstrumentCore& k = p.plugin.instrument();
        HostClock host;
        HostTransport::Report r = host.report();
        p.run(441, &r);
        bool loud = false;
        for (int i = 0; i < 200; ++i) {
            p.plugin.beginBlock(441);
            if (i == 10) {
                const uint8_t on[3] = {0x90, 69, 100};
                p.plugin.midi(0, on, 3);
            }
            p.plugin.endBlock();
            for (int j = 0; j < 441; ++j) loud = loud || std::abs(p.out[j]) > 0.1f;
            EXPECT_FALSE(k.store.SeqRunning) << i;
        }
        EXPECT_TRUE(loud) << "follow " << follow;
    }
}

}  // namespace
