// PlayNote, the glide, ReleaseNote and the hand-over of notes from the user-interface thread.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "tests/engine/VoiceFixture.h"

using namespace korvane;
using test::Voice;

TEST(PlayNote, BeforeTheFirstBufferSetsTheFrequencies) {
    Voice v;
    v.knob(41, 4400);
    v.e().PlayNote(440.0L, 660.0L);
    EXPECT_EQ(v.e().Osc1Freq, 440.0L);
    EXPECT_EQ(v.e().Osc2Freq, 660.0L);
    EXPECT_EQ(v.e().PrevOsc2Freq, 5.0L);
    EXPECT_FALSE(v.e().GlideUp);
    EXPECT_FALSE(v.e().GlideDown);
}

TEST(Glide, RiseFrom220To440Over4400Samples) {
    Voice v;
    Engine& e = v.e();
    e.PlayNote(220.0L, 220.0L);
    v.sample();  // audio runs
    v.knob(41, 4400);
    e.PlayNote(440.0L, 440.0L);
    EXPECT_TRUE(e.GlideUp);
    EXPECT_EQ(e.GlideStep1, 0.05L);
    EXPECT_EQ(e.GlideStep2, 0.05L);
    EXPECT_EQ(e.Osc2Freq, 220.0L);
    v.samples(4400);
    // 4400 extended additions of 0.05 fall short of 440 by a few 1e-14 Hz ...
    EXPECT_LT(e.Osc1Freq, 440.0L);
    EXPECT_GT(e.Osc1Freq, 440.0L - 1e-13L);
    EXPECT_EQ(e.Osc1Freq, e.Osc2Freq);
    // ... so the glide lands on its target one sample later, and stays there.
    v.sample();
    EXPECT_EQ(e.Osc1Freq, 440.0L);
    EXPECT_EQ(e.Osc2Freq, 440.0L);
    const uint32_t phase = e.Osc1Phase;
    v.samples(10);
    EXPECT_TRUE(e.GlideUp);
    EXPECT_EQ(e.Osc1Freq, 440.0L);
    EXPECT_EQ((e.Osc1Phase - phase) & 0x3FFFFFFFu, 10u * 10713070u);
}

TEST(Glide, DirectionIsOscillator2s) {
    struct Case {
        extended from1, from2, to1, to2;
        bool up, down;
        extended osc1AfterOne, osc2AfterOne;
    } cases[] = {
        {220, 440, 440, 220, false, true, 440, 440 - 220.0L / 100},  // osc 1 rises inside a fall: it jumps
        {440, 220, 220, 440, true, false, 220, 220 + 220.0L / 100},  // and falls inside a rise: it jumps
        {220, 440, 330, 440, false, false, 330, 440},                // osc 2 unchanged: both jump
        {440, 440, 220, 220, false, true, 440 - 220.0L / 100, 440 - 220.0L / 100},
    };
    for (const Case& c : cases) {
        Voice v;
        Engine& e = v.e();
        e.PlayNote(c.from1, c.from2);
        v.sample();
        v.knob(41, 100);
        e.PlayNote(c.to1, c.to2);
        EXPECT_EQ(e.GlideUp, c.up);
        EXPECT_EQ(e.GlideDown, c.down);
        v.sample();
        EXPECT_EQ(e.Osc1Freq, c.osc1AfterOne)
            << static_cast<double>(c.to1) << " " << static_cast<double>(c.to2);
        EXPECT_EQ(e.Osc2Freq, c.osc2AfterOne)
            << static_cast<double>(c.to1) << " " << static_cast<double>(c.to2);
        // Both end on their targets and stay there, oscillator 1 too when it moved against
        // oscillator 2 (it would otherwise go on by its step every sample).
        v.samples(300);
        EXPECT_EQ(e.Osc1Freq, c.to1);
        EXPECT_EQ(e.Osc2Freq, c.to2);
    }
}

TEST(PlayNote, PhasesRestartOnlyFromSilence) {
    for (const bool silent : {true, false}) {
        Voice v;
        Engine& e = v.e();
        e.PlayNote(440.0L, 440.0L);
        v.samples(50);
        if (silent) e.VolEnvLevel = 0.0f;
        const uint32_t p1 = e.Osc1Phase, p2 = e.Osc2Phase;
        e.PlayNote(440.0L, 440.0L);  // the same note again: no glide either way
        EXPECT_FALSE(e.GlideUp || e.GlideDown);
        EXPECT_EQ(e.Osc1Phase, silent ? 0u : p1);
        EXPECT_EQ(e.Osc2Phase, silent ? 0u : p2);
    }
}

TEST(PlayNote, EnvelopeTriggerAndStretch) {
    struct Case {
        bool active, first;
        uint8_t stage;
        bool firstAfter;
    } cases[] = {
        {false, true, kAttack, true},
        {false, false, kAttack, false},
        {true, true, kAttack, false},    // the first stretched note retriggers
        {true, false, kSustain, false},  // later ones hold
    };
    for (const Case& c : cases) {
        Voice v;
        Engine& e = v.e();
        e.VolEnvStage = e.FiltEnvStage = kRelease;
        e.StretchActive = c.active;
        e.StretchFirstNote = c.first;
        e.PlayNote(440.0L, 440.0L);
        EXPECT_EQ(e.VolEnvStage, c.stage);
        EXPECT_EQ(e.FiltEnvStage, c.stage);
        EXPECT_EQ(e.StretchFirstNote, c.firstAfter);
    }
}

TEST(PlayNote, LfoRetrigger) {
    for (const bool retrigger1 : {false, true}) {
        Voice v;
        Engine& e = v.e();
        v.panel.LEDButton17 = retrigger1;
        v.panel.LEDButton23 = !retrigger1;
        e.LFO1Phase = 1000;
        e.LFO2Phase = 2000;
        e.LFO1Random = 77;
        e.PlayNote(440.0L, 440.0L);
        EXPECT_EQ(e.LFO1Phase, retrigger1 ? 0 : 1000);
        EXPECT_EQ(e.LFO2Phase, retrigger1 ? 2000 : 0);
        EXPECT_EQ(e.LFO1Random, 77) << "a retrigger draws no new value";
    }
}

TEST(ReleaseNote, BothEnvelopesReleaseAndRepeatingChangesNothing) {
    Voice v;
    Engine& e = v.e();
    e.PlayNote(440.0L, 440.0L);
    v.samples(20);
    e.ReleaseNote();
    EXPECT_EQ(e.VolEnvStage, kRelease);
    EXPECT_EQ(e.FiltEnvStage, kRelease);
    v.sample();
    const float32 level = e.VolEnvLevel;
    e.ReleaseNote();
    EXPECT_EQ(e.VolEnvStage, kRelease);
    EXPECT_EQ(e.VolEnvLevel, level);
}

TEST(UiNotes, AppliedDirectlyWhenStoppedAndAtTheNextBufferWhileRunning) {
    Voice v;
    Engine& e = v.e();
    EXPECT_TRUE(e.uiPlayNote(220.0L, 220.0L));
    EXPECT_EQ(e.Osc2Freq, 220.0L);

    e.setStreamRunning(true);
    EXPECT_TRUE(e.uiPlayNote(330.0L, 330.0L));
    EXPECT_TRUE(e.uiReleaseNote());
    int runs = 0;
    EXPECT_TRUE(e.uiRun([](void* n) { ++*static_cast<int*>(n); }, &runs));
    EXPECT_EQ(e.Osc2Freq, 220.0L) << "nothing applied before the next buffer";
    EXPECT_EQ(runs, 0);
    v.sample();
    EXPECT_EQ(e.Osc2Freq, 330.0L) << "applied before AudioRunning was first set: no glide";
    EXPECT_EQ(e.VolEnvStage, kRelease) << "in the order posted";
    EXPECT_EQ(runs, 1);

    // Stopping the stream applies what is still pending.
    e.uiPlayNote(440.0L, 440.0L);
    e.setStreamRunning(false);
    EXPECT_TRUE(e.GlideUp);
    EXPECT_EQ(e.GlideTarget2, 440.0L);
}

// More commands than the queue holds: from the user-interface thread none waits and none is
// lost, each reaching the render loop in order as room comes; from the thread that renders
// between its blocks (the offline renderer, the plugin), each applies at once.
TEST(UiNotes, AFloodIsKeptWholeInOrderAndOnTheRenderThreadAppliedAtOnce) {
    Voice v;
    Engine& e = v.e();
    constexpr int kFlood = 3000;
    std::vector<int> seen;
    struct Step {
        std::vector<int>* seen;
        int n;
    };
    std::vector<Step> steps;
    for (int i = 0; i < kFlood; ++i) steps.push_back({&seen, i});
    const auto post = [&](int i) {
        EXPECT_TRUE(e.uiRun([](void* c) { static_cast<Step*>(c)->seen->push_back(static_cast<Step*>(c)->n); },
                            &steps[static_cast<size_t>(i)]));
    };

    e.setStreamRunning(true);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFlood; ++i) post(i);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "nothing waits";
    EXPECT_TRUE(seen.empty());
    v.sample();
    EXPECT_EQ(seen.size(), 1024u) << "a queue's worth at the next buffer";
    e.handOnWaiting();  // the window's timer
    v.sample();
    EXPECT_EQ(seen.size(), 2048u);
    e.setStreamRunning(false);  // the stop applies the rest
    ASSERT_EQ(seen.size(), size_t{kFlood});
    for (int i = 0; i < kFlood; ++i) ASSERT_EQ(seen[static_cast<size_t>(i)], i);

    seen.clear();
    e.setStreamRunning(true);
    e.markRenderThread();
    for (int i = 0; i < kFlood; ++i) {
        post(i);
        ASSERT_EQ(seen.size(), static_cast<size_t>(i) + 1) << "applied at once";
    }
    e.setStreamRunning(false);
}
