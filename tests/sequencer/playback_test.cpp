// The sequencer played by the real render loop: step and gate timing to the sample, tempo
// changes while playing, gate and stretch, External mode.
#include <gtest/gtest.h>

#include "tests/sequencer/SeqRig.h"

using namespace korvane;
using korvane::test::SeqRig;
using korvane::test::Trace;

namespace {

std::vector<int64_t> every(int64_t first, int64_t step, int count) {
    std::vector<int64_t> v;
    for (int i = 0; i < count; ++i) v.push_back(first + step * i);
    return v;
}

}  // namespace

TEST(Playback, AStepEvery5512SamplesReleased2756AfterEachTick) {
    SeqRig rig;
    rig.window.LEDButton20.click();
    const Trace t = rig.render(5 * 5512);
    // The count starts at 0, so the first step sounds one full step after Start. The envelopes
    // start in their attack, so the gate also releases once before the first step.
    EXPECT_EQ(t.ticks, every(5511, 5512, 5));
    EXPECT_EQ(t.releases, every(2755, 5512, 5));
    EXPECT_EQ(rig.engine.VolEnvStage, kAttack);
    rig.render(2);
    EXPECT_EQ(rig.engine.Osc2Freq, rig.notes.entry(74));
    EXPECT_EQ(rig.window.LitStepLed, 5);
    EXPECT_EQ(rig.window.column(5).MMLED.Color, kLime);
}

TEST(Playback, StartGoesOnCountingWhereStopLeftTheCount) {
    SeqRig rig;
    rig.window.LEDButton20.click();
    rig.render(7000);  // a tick on sample 5511, then 1488 more
    rig.window.LEDButton20.click();
    rig.window.LEDButton20.click();
    // The next tick comes where it would have come without the Stop.
    const Trace t = rig.render(5512);
    EXPECT_EQ(t.ticks, every(5511 + 5512, 5512, 1));
}

TEST(Playback, ATempoChangeEndsTheRunningStepAtTheNewLength) {
    SeqRig rig;
    rig.window.LEDButton20.click();
    rig.render(5512 + 3000);
    rig.window.MMLedspin1.setValue(280);
    EXPECT_EQ(rig.engine.StepSamples, 2381);
    EXPECT_EQ(rig.engine.GateSamples, 1190);  // 1190.5 to the even neighbour
    // The count stands at 3000, beyond the new length: the tick comes on the next sample.
    const Trace t = rig.render(3 * 2381);
    EXPECT_EQ(t.ticks, every(8512, 2381, 3));
    EXPECT_EQ(t.releases, every(8512 + 1190, 2381, 3));
}

TEST(Playback, GateExtremes) {
    struct Case {
        int32_t gate;
        int64_t releaseAfterTick;  // -1: never
    };
    // Gate 1 gives a gate length of 0: released on the first sample after the tick.
    for (const Case c : {Case{1, 1}, {100, 17}, {32000, 5383}, {32768, -1}}) {
        SeqRig rig;
        rig.window.GateSlider1.setValue(c.gate);
        rig.window.LEDButton20.click();
        rig.render(5512);
        const Trace t = rig.render(3 * 5512);
        EXPECT_EQ(t.ticks, every(11023, 5512, 3)) << c.gate;
        if (c.releaseAfterTick < 0)
            EXPECT_TRUE(t.releases.empty()) << c.gate;
        else
            EXPECT_EQ(t.releases, every(5511 + c.releaseAfterTick, 5512, 3)) << c.gate;
    }
}

TEST(Playback, StretchHoldsTheNoteThroughItsStepAndPlayOffKeepsItToThatStepsGate) {
    SeqRig rig;
    TForm3& w = rig.window;
    w.MMledspin2.setValue(4);
    w.column(1).Stretch.click();
    w.column(3).Stretch.click();
    w.column(4).Play.click();
    w.LEDButton20.click();
    rig.render(5512);  // first tick (step 1) on the last of these samples
    const int64_t t2 = 11023, t4 = 22047;
    const Trace t = rig.render(4 * 5512);
    EXPECT_EQ(t.ticks, every(t2, 5512, 4));
    // Step 1 stretched: no release; step 2 restarts and its gate releases; step 3 stretched;
    // step 4 plays nothing and its gate ends step 3's note.
    EXPECT_EQ(t.releases, (std::vector<int64_t>{t2 + 2756, t4 + 2756}));
}

TEST(Playback, ExternalModePlaysNoStepAndItsGateReleasesNothing) {
    SeqRig rig;
    rig.panel.RadioButton1 = false;
    rig.window.LEDButton20.click();
    rig.engine.uiPlayNote(440.0L, 440.0L);  // a key held on the keyboard
    const Trace t = rig.render(4 * 5512);
    EXPECT_EQ(t.ticks, every(5511, 5512, 4));
    EXPECT_TRUE(t.releases.empty());
    EXPECT_EQ(rig.store.CurStep, 1);
    EXPECT_EQ(rig.window.column(1).MMLED.Color, kLime);
    EXPECT_EQ(rig.engine.Osc2Freq, 440.0L);
}
