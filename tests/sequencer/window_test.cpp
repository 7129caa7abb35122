// The sequencer window: start-up state, step edits, the right-hand controls, reload limits,
// Copy and Paste, Play, Stop and Close.
#include <gtest/gtest.h>

#include "tests/sequencer/SeqRig.h"

using namespace korvane;
using korvane::test::SeqRig;

// Works the window as a user would, by clicks, slider values and typed text, and checks that the
// store, the engine, the front panel and the window's own displays agree afterwards. An edit goes
// from a control through its handler into the shown phrase in the store, and for tempo and gate on
// into the engine's sample counts. A reload goes the other way, from the store to the controls,
// and writes limited values back. Phrases and steps count from 1 in the window and from 0 in the
// store's arrays. The last test replaces the output to control when changes made by ticks become
// visible.
TEST(SequencerWindow, StartsWithTheDefaults) {
    SeqRig rig;
    const SeqData& d = rig.data();
    for (int p = 0; p < kPhrases; ++p) {
        for (int s = 0; s < kSteps; ++s) {
            ASSERT_EQ(d.SeqNote[p][s], 13);
            ASSERT_EQ(d.SeqOctave[p][s], 3);
            ASSERT_EQ(d.SeqPlay[p][s], 1);
            ASSERT_EQ(d.SeqStretch[p][s], 0);
            ASSERT_EQ(d.SeqSpare1[p][s], 1);
            ASSERT_EQ(d.SeqSpare2[p][s], 25);
        }
        ASSERT_EQ(d.PhraseSteps[p], 16);
        ASSERT_EQ(d.PhraseGate[p], 16384);
        // A sum of 1 with Forward at 1 leaves the other three directions clear.
        ASSERT_EQ(d.PhraseForward[p] + d.PhraseReverse[p] + d.PhraseAlternate[p] + d.PhraseRandom[p], 1);
        ASSERT_EQ(d.PhraseForward[p], 1);
    }
    EXPECT_EQ(d.SeqTempo, 120);
    EXPECT_EQ(rig.store.CurPhrase, 1);
    EXPECT_EQ(rig.store.CurStep, 1);
    EXPECT_EQ(rig.engine.StepSamples, 5512);
    EXPECT_EQ(rig.engine.GateSamples, 2756);
    EXPECT_EQ(rig.panel.GateSlider1, 16384);

    TForm3& w = rig.window;
    EXPECT_EQ(w.column(1).MMSlider.Value(), 13);
    EXPECT_EQ(w.column(1).NoteDisplay, "C4");
    // The display is relative to the middle octave: the stored 3 shows as +0.
    EXPECT_EQ(w.column(16).OctaveDisplay, "+0");
    EXPECT_TRUE(w.column(7).Play.StateOn());
    EXPECT_FALSE(w.column(7).Stretch.StateOn());
    EXPECT_EQ(w.MMledspin2.Value(), 16);
    EXPECT_EQ(w.MMLedspin1.Value(), 120);
    EXPECT_EQ(w.GateSlider1.Value(), 16384);
    for (int n = 1; n <= kSteps; ++n) EXPECT_EQ(w.column(n).MMLED.Color, kRed);
    for (int p = 1; p <= kPhrases; ++p) EXPECT_EQ(w.phraseButton(p).StateOn(), p == 1);
    EXPECT_TRUE(w.HemisphereButton1.Down);
    EXPECT_EQ(w.HemisphereButton1.Color, kRed);
    EXPECT_EQ(w.HemisphereButton3.Color, kMaroon);
    EXPECT_FALSE(w.LEDButton20.StateOn());
    EXPECT_FALSE(w.Visible);
}

TEST(SequencerWindow, TextsOfNotesAndOctaves) {
    SeqRig rig;
    const TForm3& w = rig.window;
    struct Case {
        int32_t position;
        const char* name;
    };
    // The number in a name goes up at A and not at C: position 9 is G#3, 10 is A4 and 13 is C4.
    for (const Case c : {Case{1, "C3"}, {9, "G#3"}, {10, "A4"}, {13, "C4"}, {20, "G4"}, {37, "C6"}})
        EXPECT_EQ(w.ShowChange(c.position), c.name);
    EXPECT_EQ(TForm3::sintTOstr(-2), "-2");
    EXPECT_EQ(TForm3::sintTOstr(0), "+0");
    EXPECT_EQ(TForm3::sintTOstr(2), "+2");
}

TEST(SequencerWindow, StepEditsWriteTheShownPhraseAndPlayAtTheNextTick) {
    SeqRig rig;
    TForm3& w = rig.window;
    // With the sequencer stopped this takes effect at once, so the edits that follow go to phrase
    // 2, index 1 in the store.
    w.PhraseChange(2);
    w.column(5).MMSlider.setValue(20);
    EXPECT_EQ(rig.data().SeqNote[1][4], 20);
    EXPECT_EQ(rig.data().SeqNote[0][4], 13);
    EXPECT_EQ(w.column(5).NoteDisplay, "G4");
    // The next tick plays the step in CurStep, so the edited step is heard without ticking through
    // the four before it.
    rig.store.CurStep = 5;
    rig.clock.MMHiTimer1Timer();
    // The octave is still 3 and adds nothing, so the index is 20 + 61 = 81.
    EXPECT_EQ(rig.playedIndex(), 20 + 61);

    struct WheelCase {
        int32_t value;
        const char* text;
    };
    // Each value differs from what the wheel shows, so its handler runs every time. The 9 is
    // limited to 5, and the store must hold that 5, not the 9.
    for (const WheelCase c : {WheelCase{5, "+2"}, {1, "-2"}, {3, "+0"}, {9, "+2"}}) {
        w.column(1).MMWheel.setValue(c.value);
        EXPECT_EQ(w.column(1).OctaveDisplay, c.text);
        EXPECT_EQ(rig.data().SeqOctave[1][0], w.column(1).MMWheel.Value());
    }

    w.column(3).Play.click();
    EXPECT_EQ(rig.data().SeqPlay[1][2], 0);
    EXPECT_FALSE(w.column(3).Play.StateOn());
    w.column(3).Play.click();
    EXPECT_EQ(rig.data().SeqPlay[1][2], 1);
    w.column(4).Stretch.click();
    EXPECT_EQ(rig.data().SeqStretch[1][3], 1);
    EXPECT_TRUE(w.column(4).Stretch.StateOn());
}

TEST(SequencerWindow, StepsTempoAndGateControls) {
    SeqRig rig;
    TForm3& w = rig.window;
    w.MMledspin2.setValue(5);
    // Steps beyond the length go dark red, while those within it stay bright red.
    for (int n = 1; n <= kSteps; ++n) EXPECT_EQ(w.column(n).MMLED.Color, n <= 5 ? kRed : kMaroon) << n;
    EXPECT_EQ(rig.data().PhraseSteps[0], 5);
    EXPECT_EQ(rig.play(6), "1 2 3 4 5 | 1");

    w.MMledspin2.setText("40");
    EXPECT_EQ(rig.data().PhraseSteps[0], 16);

    w.MMLedspin1.setValue(60);
    EXPECT_EQ(rig.engine.StepSamples, 11025);
    EXPECT_EQ(rig.engine.GateSamples, 5512);
    w.MMLedspin1.setText("0");
    EXPECT_EQ(rig.data().SeqTempo, 1);
    EXPECT_EQ(rig.engine.StepSamples, 661500);
    EXPECT_EQ(rig.engine.GateSamples, 330750);
    // Text that is no number counts as the minimum, and the tempo is already 1, so nothing
    // changes.
    w.MMLedspin1.setText("fast");
    EXPECT_EQ(rig.data().SeqTempo, 1);

    // Back at 120 a step is 5512 samples again. The limited gate of 32768 is the whole step, so
    // the gate length is 5512 as well.
    w.MMLedspin1.setValue(120);
    w.GateSlider1.setValue(40000);
    EXPECT_EQ(rig.data().PhraseGate[0], 32768);
    EXPECT_EQ(rig.panel.GateSlider1, 32768);
    EXPECT_EQ(rig.engine.GateSamples, 5512);
}

TEST(SequencerWindow, DirectionButtonsSetTheShownPhraseAndShowTheCurrentOnesDirection) {
    SeqRig rig;
    TForm3& w = rig.window;
    w.PhraseChange(3);
    w.pressDirection(Direction::Reverse);
    const SeqData& d = rig.data();
    EXPECT_EQ(d.PhraseReverse[2], 1);
    EXPECT_EQ(d.PhraseForward[2] + d.PhraseAlternate[2] + d.PhraseRandom[2], 0);
    // The phrases on other indexes keep their own direction: the press reaches the shown phrase
    // and no further.
    EXPECT_EQ(d.PhraseForward[0], 1);
    EXPECT_EQ(d.PhraseForward[3], 1);
    EXPECT_TRUE(w.HemisphereButton3.Down);
    EXPECT_FALSE(w.HemisphereButton1.Down);
    EXPECT_EQ(w.HemisphereButton3.Color, kRed);
    EXPECT_EQ(w.HemisphereButton1.Color, kMaroon);

    // Changing the phrase sets the direction buttons anew from the stored flags, so they don't go
    // on showing the last one pressed.
    w.PhraseChange(1);
    EXPECT_TRUE(w.HemisphereButton1.Down);
    EXPECT_EQ(w.HemisphereButton1.Color, kRed);
    EXPECT_EQ(w.HemisphereButton3.Color, kMaroon);
    w.PhraseChange(3);
    EXPECT_EQ(w.HemisphereButton3.Color, kRed);
}

TEST(SequencerWindow, AReloadLeavesExactlyTheLimitedValuesInTheStore) {
    SeqRig rig;
    TForm3& w = rig.window;
    SeqData& d = rig.data();
    // Phrase 2 as a file may bring it. The Gate slider already shows 32768 and the Steps spin 16,
    // so their handlers do not run at the reload; the limited values are stored back all the same.
    w.PhraseChange(2);
    w.GateSlider1.setValue(32768);
    // Written past the controls, which would have limited the values on the way in.
    d.SeqNote[1][0] = 0;
    d.SeqNote[1][1] = 50;
    d.SeqOctave[1][0] = -1;
    d.SeqOctave[1][1] = 9;
    d.PhraseSteps[1] = 20;
    d.PhraseGate[1] = 40000;
    d.SeqTempo = 999;
    w.UpdateTracks();
    EXPECT_EQ(d.SeqNote[1][0], 1);
    EXPECT_EQ(d.SeqNote[1][1], 37);
    EXPECT_EQ(d.SeqOctave[1][0], 1);
    EXPECT_EQ(d.SeqOctave[1][1], 5);
    EXPECT_EQ(d.PhraseSteps[1], 16);
    EXPECT_EQ(d.PhraseGate[1], 32768);
    EXPECT_EQ(d.SeqTempo, 280);
    // Tempo 280 gives 2381 samples, and a gate of 32768 makes the gate just as long.
    EXPECT_EQ(rig.engine.StepSamples, 2381);
    EXPECT_EQ(rig.engine.GateSamples, 2381);
    EXPECT_EQ(w.column(2).NoteDisplay, "C6");
    EXPECT_EQ(w.column(1).OctaveDisplay, "-2");

    // A phrase of 0 steps plays as 1 once it is current.
    d.PhraseSteps[2] = 0;
    // Making the phrase current reloads it, and the reload raises the length from 0 to 1. Each
    // tick then ends a pass.
    w.PhraseChange(3);
    EXPECT_EQ(d.PhraseSteps[2], 1);
    EXPECT_EQ(rig.play(1), "1 |");
}

TEST(SequencerWindow, CopyAndPasteMoveStepsOnly) {
    SeqRig rig;
    TForm3& w = rig.window;
    SeqData& d = rig.data();
    // The values differ from step to step, so a shifted paste would show. Notes 1 to 16 and
    // octaves 1 to 5 lie within their limits and come through a reload unchanged. The spare fields
    // have no control in these tests but must travel with the step.
    for (int s = 0; s < kSteps; ++s) {
        d.SeqNote[0][s] = s + 1;
        d.SeqOctave[0][s] = 1 + s % 5;
        d.SeqPlay[0][s] = s % 2;
        d.SeqStretch[0][s] = s % 3 == 0;
        d.SeqSpare1[0][s] = 100 + s;
        d.SeqSpare2[0][s] = -s;
        d.SeqSpareFlag[0][s] = 1;
    }
    w.SeqInit();
    w.Copy1Click();
    w.PhraseChange(4);
    // Gives phrase 4 a length, gate and direction of its own, so that a Paste that took these
    // along from phrase 1 would be noticed below.
    w.MMledspin2.setValue(7);
    w.GateSlider1.setValue(999);
    w.pressDirection(Direction::Random);
    w.Paste1Click();
    for (int s = 0; s < kSteps; ++s) {
        EXPECT_EQ(d.SeqNote[3][s], s + 1);
        EXPECT_EQ(d.SeqOctave[3][s], 1 + s % 5);
        EXPECT_EQ(d.SeqPlay[3][s], s % 2);
        EXPECT_EQ(d.SeqStretch[3][s], s % 3 == 0);
        EXPECT_EQ(d.SeqSpare1[3][s], 100 + s);
        EXPECT_EQ(d.SeqSpare2[3][s], -s);
        EXPECT_EQ(d.SeqSpareFlag[3][s], 1);
    }
    EXPECT_EQ(w.column(2).MMSlider.Value(), 2);
    EXPECT_FALSE(w.column(1).Play.StateOn());
    EXPECT_EQ(d.PhraseSteps[3], 7);
    EXPECT_EQ(d.PhraseGate[3], 999);
    EXPECT_EQ(d.PhraseRandom[3], 1);
    // A second Paste shows that the first one did not use up the clipboard.
    w.PhraseChange(5);
    w.Paste1Click();
    EXPECT_EQ(d.SeqNote[4][15], 16);

    // Before any Copy the clipboard is empty: notes and octaves show and store 1.
    SeqRig fresh;
    fresh.window.Paste1Click();
    EXPECT_EQ(fresh.data().SeqNote[0][0], 1);
    EXPECT_EQ(fresh.data().SeqOctave[0][0], 1);
    // Play and the spare fields have no lower limit of 1, so the empty clipboard's 0 stays in
    // them.
    EXPECT_EQ(fresh.data().SeqPlay[0][0], 0);
    EXPECT_EQ(fresh.data().SeqSpare1[0][0], 0);
}

TEST(SequencerWindow, BothPlayButtonsMirrorEachOther) {
    SeqRig rig;
    TForm3& w = rig.window;
    SequencerSwitches& main = rig.switches;
    main.LEDButton4.click();
    EXPECT_TRUE(rig.store.SeqRunning);
    EXPECT_TRUE(rig.output.running());
    EXPECT_TRUE(main.LEDButton4.StateOn());
    EXPECT_TRUE(w.LEDButton20.StateOn());
    // The press on the window's button stops what the main one started, so each button must have
    // taken over the other's state and not just toggled its own.
    w.LEDButton20.click();
    EXPECT_FALSE(rig.store.SeqRunning);
    EXPECT_FALSE(rig.output.running());
    EXPECT_FALSE(main.LEDButton4.StateOn());
    EXPECT_FALSE(w.LEDButton20.StateOn());
    EXPECT_EQ(rig.output.stops, 1);

    // With the stream already running for External mode, Play only sets the flag and the LEDs.
    rig.output.Start();
    w.LEDButton20.click();
    EXPECT_TRUE(rig.store.SeqRunning);
    EXPECT_TRUE(main.LEDButton4.StateOn());
    EXPECT_TRUE(rig.output.running());
}

TEST(SequencerWindow, TheFrontPanelsSwitchesAreTheOnesTheSequencerSwitches) {
    SeqRig rig;
    TForm1& panel = rig.form;
    TForm3& w = rig.window;
    panel.LEDButton4.click();
    EXPECT_TRUE(rig.store.SeqRunning);
    EXPECT_TRUE(rig.output.running());
    EXPECT_TRUE(panel.LEDButton4.StateOn());
    EXPECT_TRUE(w.LEDButton20.StateOn());

    w.LEDButton20.click();
    EXPECT_FALSE(rig.store.SeqRunning);
    EXPECT_FALSE(panel.LEDButton4.StateOn());

    panel.LEDButton3.click();
    EXPECT_TRUE(w.Visible);
    // Closing the window itself must also put out the switch that opened it.
    w.FormClose();
    EXPECT_FALSE(panel.LEDButton3.StateOn());

    // Unlinked, the panel's switches only toggle: nothing is left pointing at the sequencer.
    { SequencerSwitches again{w, panel.LEDButton3, panel.LEDButton4}; }
    // The destructor has run at the closing brace above, so these clicks reach neither the store
    // nor the window.
    panel.LEDButton4.click();
    panel.LEDButton3.click();
    EXPECT_TRUE(panel.LEDButton4.StateOn());
    EXPECT_FALSE(w.LEDButton20.StateOn());
    EXPECT_FALSE(rig.store.SeqRunning);
    EXPECT_FALSE(w.Visible);
    // Put out by hand, because the click above left it lit. Otherwise the last check could not
    // tell whether the sequencer had lit it.
    panel.LEDButton4.setStateOn(false);
    w.LEDButton20.click();
    EXPECT_FALSE(panel.LEDButton4.StateOn());
}

TEST(SequencerWindow, ShowSwitchAndClose) {
    SeqRig rig;
    TForm3& w = rig.window;
    std::vector<bool> shown;
    w.OnVisibleChange = [&](bool v) { shown.push_back(v); };
    rig.switches.LEDButton3.click();
    EXPECT_TRUE(w.Visible);
    EXPECT_TRUE(rig.switches.LEDButton3.StateOn());
    rig.switches.LEDButton4.click();
    // Long enough for one tick, on sample 5511, so CurStep has left step 1 and the return to it
    // can be seen below.
    rig.render(6000);

    w.FormClose();
    EXPECT_FALSE(w.Visible);
    EXPECT_EQ(shown, (std::vector<bool>{true, false}));
    EXPECT_FALSE(rig.switches.LEDButton3.StateOn());
    EXPECT_FALSE(rig.output.running());
    EXPECT_FALSE(rig.store.SeqRunning);
    EXPECT_EQ(rig.store.CurStep, 1);
    // The Play LEDs still show on: the next press stops again, the press after that starts.
    EXPECT_TRUE(w.LEDButton20.StateOn());
    EXPECT_TRUE(rig.switches.LEDButton4.StateOn());
    // The press goes by the LED, which is on, and not by SeqRunning, which is already false. So
    // Stop runs a second time and the count of stops becomes 2.
    rig.switches.LEDButton4.click();
    EXPECT_EQ(rig.output.stops, 2);
    EXPECT_FALSE(w.LEDButton20.StateOn());
    EXPECT_FALSE(rig.output.running());
    rig.switches.LEDButton4.click();
    EXPECT_TRUE(rig.output.running());
}

TEST(SequencerWindow, StopReleasesReturnsToStepOneShowsTheNextPhraseAndClearsTheDelay) {
    SeqRig rig;
    TForm3& w = rig.window;
    w.LEDButton20.click();
    // The ticks fall on samples 5511, 11023 and 16535, the last of them on the final sample
    // rendered. Three ticks move CurStep from 1 to 4.
    rig.render(3 * 5512);
    EXPECT_EQ(rig.store.CurStep, 4);
    // While the sequencer runs this only queues phrase 6. Stop makes it current without waiting
    // for the end of the pass.
    w.PhraseChange(6);
    // Fills part of the delay with values other than zero, so that the check of every cell below
    // shows it was cleared.
    for (int i = 0; i < 100; ++i) rig.engine.delay.AddToReverb(1000 + i);

    w.LEDButton20.click();
    EXPECT_EQ(rig.engine.VolEnvStage, kRelease);
    EXPECT_EQ(rig.store.CurStep, 1);
    EXPECT_EQ(rig.store.CurPhrase, 6);
    EXPECT_EQ(w.shownPhrase(), 6);
    EXPECT_TRUE(w.phraseButton(6).StateOn());
    EXPECT_EQ(w.phraseButton(6).ColorOn(), kRed);
    EXPECT_FALSE(w.phraseButton(1).StateOn());
    for (int i = 0; i < DelayLine::kLength; ++i) ASSERT_EQ(rig.engine.delay.at(i), 0) << i;

    // Stop while stopped does it all again.
    rig.store.CurStep = 9;
    w.MMSpeedButton2Click();
    EXPECT_EQ(rig.store.CurStep, 1);
}

namespace korvane::test {
namespace {

// A stream with a ring: the test says how far the render loop and the device have got.
struct RingOutput : OfflineOutput {
    using OfflineOutput::OfflineOutput;
    // Both count buffers. While the stream is stopped playPosition returns the render position, so
    // no change is left waiting for a device that no longer plays.
    uint64_t rendering = 0, played = 0;
    uint64_t renderPosition() const override { return rendering; }
    uint64_t playPosition() const override { return running() ? played : rendering; }
};

// The window shows the step the device plays, not the one the render loop has reached.
TEST(SequencerWindow, TickChangesShowWhenTheDeviceHasPlayedTheirBuffer) {
    // Built by hand so that the window gets the RingOutput. The objects hold on to those declared
    // before them, so the order of the declarations matters both for making and for destroying
    // them.
    PanelPositions panel;
    auto engine = makeEngine(panel);
    NoteTable notes;
    SeqStore store{*engine};
    SeqClock clock{*engine, notes, store};
    RingOutput output{*engine};
    TForm3 w{*engine, store, clock, output};
    w.MMledspin2.setValue(2);
    store.ui().PhraseSteps[1] = 2;
    // Must be set before PhraseChange below, which would otherwise switch to phrase 2 at once and
    // not queue it.
    store.SeqRunning = true;
    output.Start();

    // Ticks while buffers 10, 20 and 30 render: step 1, step 2 (the pass ends, phrase 2 is
    // current, queued before), step 1.
    w.PhraseChange(2);
    for (uint64_t at : {10u, 20u, 30u}) {
        // The position at the moment of the tick decides when its change may show, so it has to be
        // set before the tick.
        output.rendering = at;
        clock.MMHiTimer1Timer();
    }
    const auto lit = [&](int n) { return w.column(n).MMLED.Color == kLime; };
    // One buffer short of the first change, so nothing lights. At 10 the position equals that of
    // the change, which is enough.
    output.played = 9;
    w.poll();
    EXPECT_FALSE(lit(1));
    output.played = 10;
    w.poll();
    EXPECT_TRUE(lit(1));
    EXPECT_EQ(w.phraseButton(2).ColorOn(), kAqua);  // still queued as far as anyone can hear
    EXPECT_EQ(w.shownPhrase(), 1);
    // Past the change at 20 but not the one at 30, so step 2 is lit and phrase 2 is shown although
    // the tick has already gone on to step 1.
    output.played = 25;
    w.poll();
    EXPECT_TRUE(lit(2));
    EXPECT_EQ(w.phraseButton(2).ColorOn(), kRed);
    EXPECT_TRUE(w.phraseButton(2).StateOn());
    EXPECT_EQ(w.shownPhrase(), 2);

    // Stopped, what is left shows at once (Stop itself polls).
    w.MMSpeedButton2Click();
    EXPECT_FALSE(output.running());
    // Stopping moves the play position up to 30, the last render position, so the third change is
    // due and lights step 1.
    EXPECT_TRUE(lit(1));
}

}  // namespace
}  // namespace korvane::test
