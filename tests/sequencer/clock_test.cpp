// The step tick: timing conversions, the four directions, the note a step plays, External mode.
#include <gtest/gtest.h>

#include "sequencer/StepTiming.h"
#include "tests/sequencer/SeqRig.h"

using namespace korvane;
using korvane::test::SeqRig;

// Checks the arithmetic of step and gate lengths first, then what single ticks do to the store,
// the engine and the LEDs. The StepTick tests build a new SeqRig, set up a phrase through the
// window or straight in the store, and then tick. rig.play(n) returns n ticks as text: the number
// of the step at each tick, and a bar after a tick that ended a pass. A tick handles the step in
// CurStep first and moves it on afterwards, so CurStep set before a tick is the step that tick
// plays, and CurStep read after it is the step to come.
TEST(StepTiming, TempoAndGateRoundOnceHalvesToEven) {
    struct Case {
        int32_t tempo, stepSamples;
    };
    // 120: 125 ms, 5512.5 -> 5512; 16: 937.5 -> 938 ms; 8: 82687.5 -> 82688.
    for (const Case c : {Case{120, 5512}, {60, 11025}, {16, 41366}, {8, 82688}, {1, 661500}, {280, 2381}})
        EXPECT_EQ(stepSamplesForTempo(c.tempo), c.stepSamples) << "tempo " << c.tempo;

    // The gate is a fraction of the step in 32768ths: 16384 of 11025 is 5512.5, which goes to the
    // even 5512, and 1 of 5512 is about 0.17, which goes to 0.
    struct GateCase {
        int32_t gate, stepSamples, gateSamples;
    };
    // The long steps also need a product wider than 32 bits: 32767 * 661500 is over 21 thousand
    // million. Divided by 32768 it is 661479.8, hence 661480.
    for (const GateCase c : {GateCase{16384, 5512, 2756},
                             {1, 5512, 0},
                             {32768, 5512, 5512},
                             {16384, 11025, 5512},
                             {32768, 661500, 661500},
                             {16384, 661500, 330750},
                             {32767, 661500, 661480}})
        EXPECT_EQ(gateSamplesFor(c.gate, c.stepSamples), c.gateSamples) << c.gate << " of " << c.stepSamples;
}

namespace {

// One row of the direction table: the state before the first tick and the text the ticks must
// give.
struct OrderCase {
    const char* name;
    Direction direction;
    int32_t steps;
    // Goes straight into CurStep, so it may lie beyond the phrase's length.
    int32_t startStep;
    // Which way Alternate is moving before the first tick. Falling from step 1 ends a pass at
    // once, while rising from there does not.
    bool altRising;
    const char* order;
};

}  // namespace

// Alternate plays both end steps twice, so with 4 steps its pass takes 8 ticks: 1 2 3 4 4 3 2 1.
// Random with 1 step shows a pass of 2 ticks, one more than the length.
TEST(StepTick, DirectionOrders) {
    const OrderCase cases[] = {
        {"forward", Direction::Forward, 4, 1, false, "1 2 3 4 | 1 2 3 4 |"},
        // From step 1, as after start-up or Stop, the first tick ends a pass at once.
        {"reverse", Direction::Reverse, 4, 1, false, "1 | 4 3 2 1 | 4 3 2 1 |"},
        {"alternate", Direction::Alternate, 4, 1, false, "1 | 1 2 3 4 4 3 2 1 | 1 2"},
        {"forward L=1", Direction::Forward, 1, 1, false, "1 | 1 | 1 |"},
        {"reverse L=1", Direction::Reverse, 1, 1, false, "1 | 1 | 1 |"},
        {"alternate L=1", Direction::Alternate, 1, 1, false, "1 | 1 1 | 1 1 |"},
        {"random L=1", Direction::Random, 1, 1, false, "1 1 | 1 1 | 1"},
        // A step beyond a shortened length: Forward wraps at once, Reverse counts down through it.
        {"forward beyond length", Direction::Forward, 4, 7, false, "7 | 1 2"},
        {"reverse beyond length", Direction::Reverse, 4, 7, false, "7 6 5 4 3 2 1 | 4"},
        {"alternate rising beyond length", Direction::Alternate, 4, 7, true, "7 4 3 2 1 | 1"},
    };
    for (const OrderCase& c : cases) {
        SeqRig rig;
        rig.window.pressDirection(c.direction);
        rig.window.MMledspin2.setValue(c.steps);
        rig.store.CurStep = c.startStep;
        rig.store.AltRising = c.altRising;
        int ticks = 0;
        // Counts the numbers in the expected text, so that the ticks played match it. A character
        // counts when it is the last of a number, followed by a space or the end, so a number of
        // two digits would count once.
        for (const char* t = c.order; *t != '\0'; ++t)
            if (*t != ' ' && *t != '|' && (t[1] == ' ' || t[1] == '\0')) ++ticks;
        EXPECT_EQ(rig.play(ticks), c.order) << c.name;
    }
}

TEST(StepTick, RandomPassIsLPlusOneDrawsFromTheSharedSource) {
    SeqRig rig;
    rig.window.pressDirection(Direction::Random);
    rig.window.MMledspin2.setValue(4);
    // The replica takes over the engine's random state just before the first tick and so foretells
    // each draw. One draw more or less anywhere in the tick would put the two out of step from
    // there on.
    EngineRandom replica;
    replica.setState(rig.engine.random.state());
    // With 4 steps a pass is 5 ticks, so 15 ticks cover three passes. The tick that ends a pass
    // draws a step too.
    for (int tick = 1; tick <= 15; ++tick) {
        rig.clock.MMHiTimer1Timer();
        EXPECT_EQ(rig.store.CurStep, static_cast<int32_t>(replica(4)) + 1) << "tick " << tick;
        EXPECT_EQ(static_cast<bool>(rig.store.PassEnded), tick % 5 == 0) << "tick " << tick;
    }
}

TEST(StepTick, EveryFlagThatIsSetAppliesInOrderAndNoneStandsStill) {
    SeqRig rig;
    SeqData& d = rig.data();
    // Forward is the one flag set by default. Clearing it in the store leaves the phrase with no
    // direction, so CurStep stays where it is and no pass ends.
    d.PhraseForward[0] = 0;
    EXPECT_EQ(rig.play(3), "1 1 1");

    // Forward then Reverse from the last step: both wrap, so every tick ends a pass on step 4.
    d.PhraseForward[0] = 1;
    // This also pins the order. Reverse first would go from 4 to 3 and Forward back to 4, with no
    // wrap and so no bar.
    d.PhraseReverse[0] = 1;
    d.PhraseSteps[0] = 4;
    rig.store.CurStep = 4;
    EXPECT_EQ(rig.play(3), "4 | 4 | 4 |");
}

TEST(StepTick, PlaysTheStepsNoteAndStretchFlags) {
    // The index is note + 12 * (octave - 3) + 61: note 20 in octave 4 gives 20 + 12 + 61 = 93.
    struct Case {
        int32_t note, octave;
        int index;
    };
    // Out-of-range values that a load brought and no reload has limited yet play limited.
    for (const Case c : {Case{13, 3, 74}, {1, 1, 38}, {37, 5, 122}, {20, 4, 93}, {99, -7, 61 + 37 - 24}}) {
        SeqRig rig;
        rig.data().SeqNote[0][0] = c.note;
        rig.data().SeqOctave[0][0] = c.octave;
        rig.clock.MMHiTimer1Timer();
        EXPECT_EQ(rig.playedIndex(), c.index) << c.note << "/" << c.octave;
        EXPECT_EQ(rig.engine.VolEnvStage, kAttack);
    }

    SeqRig rig;
    rig.data().SeqStretch[0][0] = 1;
    rig.data().SeqPlay[0][1] = 0;
    // Puts the envelope in its release, so that kAttack after the tick can only come from a note
    // the tick started.
    rig.engine.ReleaseNote();
    rig.clock.MMHiTimer1Timer();
    EXPECT_TRUE(rig.engine.StretchActive);
    EXPECT_FALSE(rig.engine.StretchFirstNote);  // consumed by the note it started
    EXPECT_EQ(rig.engine.VolEnvStage, kAttack);
    rig.engine.ReleaseNote();
    rig.clock.MMHiTimer1Timer();  // Play off: no note, stretch flags from this step
    EXPECT_FALSE(rig.engine.StretchActive);
    EXPECT_EQ(rig.engine.VolEnvStage, kRelease);
    // A step with Play off is passed like any other: two ticks have moved CurStep from 1 to 3.
    EXPECT_EQ(rig.store.CurStep, 3);
}

TEST(StepTick, ExternalModeRelightsTheSameStepAndPlaysNothing) {
    SeqRig rig;
    rig.store.CurStep = 5;
    // A note started by mistake would turn this release into an attack.
    rig.engine.ReleaseNote();
    // The tick sets the sample count back to 0 in External mode too, although the step stands
    // still.
    rig.engine.StepSampleCount = 1234;
    rig.panel.RadioButton1 = false;
    EXPECT_EQ(rig.play(3), "5 5 5");
    EXPECT_EQ(rig.store.CurStep, 5);
    EXPECT_EQ(rig.engine.StepSampleCount, 0);
    EXPECT_EQ(rig.engine.VolEnvStage, kRelease);
    EXPECT_EQ(rig.window.column(5).MMLED.Color, kLime);
    EXPECT_EQ(rig.window.column(1).MMLED.Color, kRed);
}

TEST(StepTick, AfterStopTheFirstTickPlaysStepOneWithTheDirectionStateAsItWas) {
    struct Case {
        const char* name;
        Direction direction;
        int ticksBeforeStop;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"forward", Direction::Forward, 3, "1 2 3", "1 2 3"},
        {"reverse", Direction::Reverse, 3, "1 | 16 15", "1 | 16 15"},
        // Stop leaves AltRising set: step 1 goes on rising and ends no pass.
        {"alternate", Direction::Alternate, 3, "1 | 1 2", "1 2 3"},
    };
    for (const Case& c : cases) {
        SeqRig rig;
        rig.window.pressDirection(c.direction);
        rig.window.LEDButton20.click();
        EXPECT_EQ(rig.play(c.ticksBeforeStop), c.before) << c.name;
        // This click is Stop, which puts CurStep back to 1, and the next one starts again.
        rig.window.LEDButton20.click();
        EXPECT_EQ(rig.store.CurStep, 1) << c.name;
        rig.window.LEDButton20.click();
        EXPECT_EQ(rig.play(3), c.after) << c.name;
    }

    // Random keeps its count: a pass of L + 1 steps spans the Stop.
    SeqRig rig;
    rig.window.pressDirection(Direction::Random);
    // A pass is 5 ticks here. Three come before the Stop, so the first tick after it is the fourth
    // and the second one ends the pass.
    rig.window.MMledspin2.setValue(4);
    rig.window.LEDButton20.click();
    for (int i = 0; i < 3; ++i) rig.clock.MMHiTimer1Timer();
    rig.window.LEDButton20.click();
    rig.window.LEDButton20.click();
    rig.clock.MMHiTimer1Timer();
    EXPECT_FALSE(rig.store.PassEnded);
    rig.clock.MMHiTimer1Timer();
    EXPECT_TRUE(rig.store.PassEnded);
}
