/*
 * Drives the front panel as a user or the start-up code would and checks the two results of a
 * handler: the value it stores in the engine and the message it sends to the display. Moving a
 * control updates the shared panel positions, and its handler, where it has one, derives the
 * engine value. The fixture collects messages in shown, which grows until a test clears it, so
 * checks of exact sequences start from an empty list. Handlers do not run while the window is
 * built; FormCreate runs them, and one test leaves it out to show the difference.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/forms/PanelFixture.h"

using namespace korvane;
using korvane::testing::makePanel;

namespace {

// The formulas, written out here on their own.
float32 stageTime(int32_t p) { return static_cast<float32>(std::pow(10.0L, p / 1000.0L)); }
float32 rate(extended n, int32_t p) {
    return static_cast<float32>(n / (static_cast<extended>(stageTime(p)) * 44.1L));
}

}  // namespace

TEST(FrontPanel, KnobMessages) {
    // Envelope times are 10^(position/1000) ms, so 500 gives 3.16 and shows 3. Delay and glide
    // positions are samples at 44.1 per ms: 22000 gives 498.9 and shows 499. Detune counts tenths
    // of a hertz. Percentages divide by the position that reads 100%, as in 12 / 500 = 2.4 for
    // distortion. OCTAVE and SEMITONE are singular at +1 and -1; 0 takes the plural and a plus
    // sign.
    const struct {
        int wheel;
        int32_t position;
        const char* message;
    } cases[] = {
        {1, -3, "OSC1 TUNING : -3 OCTAVES"},
        {1, 1, "OSC1 TUNING : +1 OCTAVE"},
        {1, 0, "OSC1 TUNING : +0 OCTAVES"},
        {4, -1, "OSC2 TUNING : -1 OCTAVE"},
        {2, 1, "OSC1 TUNING: +1 SEMITONE"},
        {5, -1, "OSC2 TUNING: -1 SEMITONE"},
        {5, 12, "OSC2 TUNING: +12 SEMITONES"},
        {2, -12, "OSC1 TUNING: -12 SEMITONES"},
        {3, 0, "OSC1 TUNING : +0.0 HZ"},
        {3, -50, "OSC1 TUNING : -5.0 HZ"},
        {3, -1, "OSC1 TUNING : -0.1 HZ"},
        {6, 25, "OSC2 TUNING : +2.5 HZ"},
        {7, 4096, "OSC1 PULSE WIDTH : 12%"},   // 12.5 rounds to even
        {7, 12288, "OSC1 PULSE WIDTH : 38%"},  // 37.5 rounds to even
        {8, 29491, "OSC2 PULSE WIDTH : 90%"},
        {9, 0, "MIXER : 100% OSC1 ,0% OSC2"},
        {9, 16384, "MIXER : 50% OSC1 ,50% OSC2"},
        {9, 20480, "MIXER : 38% OSC1 ,62% OSC2"},  // 62.5 -> 62
        {9, 32768, "MIXER : 0% OSC1 ,100% OSC2"},
        {11, 500, "VOL ENV ATTACK : 3 MS"},
        {11, 3000, "VOL ENV ATTACK : 1000 MS"},
        {12, 2000, "VOL ENV DECAY : 100 MS"},
        {13, 16384, "VOL ENV SUSTAIN : 50%"},
        {14, 1500, "VOL ENV RELEASE: 32 MS"},
        {15, 1000, "FILT ENV ATTACK : 10 MS"},
        {16, 2500, "FILT ENV DECAY : 316 MS"},
        {17, 0, "FILT ENV SUSTAIN : 0%"},
        {18, 3000, "FILT ENV RELEASE: 1000 MS"},
        {19, 999, "FILTER CUTOFF : 100%"},
        {19, 500, "FILTER CUTOFF : 50%"},
        {19, 1, "FILTER CUTOFF : 0%"},
        {20, 950, "FILTER RESONANCE : 100%"},
        {20, 475, "FILTER RESONANCE : 50%"},
        {21, 1, "FILTER ENV MOD : 2%"},
        {21, 64, "FILTER ENV MOD : 100%"},
        {22, 16, "FILTER/OSC1 TRACK: 12%"},  // 12.5
        {22, 48, "FILTER/OSC1 TRACK: 38%"},  // 37.5
        {23, 0, "LFO1 FREQ  : 0.1 HZ"},
        {23, 2000, "LFO1 FREQ  : 10.0 HZ"},
        {24, 1000, "LFO2 FREQ  : 1.0 HZ"},
        {25, 32768, "VOLUME  :100%"},
        {25, 16384, "VOLUME  :50%"},
        {26, 22000, "DELAY TIME : 499 MS"},
        {27, 22000, "DELAY DEPTH : 100%"},
        {27, 11000, "DELAY DEPTH : 50%"},
        {28, 32768, "DELAY DAMPING : 100%"},
        {28, 4096, "DELAY DAMPING : 12%"},
        {29, 0, "OSC1 WAVEFORM : SQUARE"},
        {29, 1, "OSC1 WAVEFORM : SAWTOOTH"},
        {29, 2, "OSC1 WAVEFORM : PULSE"},
        {29, 3, "OSC1 WAVEFORM : TRIANGLE"},
        {29, 4, "OSC1 WAVEFORM : SINE"},
        {30, 2, "OSC2 WAVEFORM : PULSE"},
        {31, 32768, "NOISE LEVEL : 100%"},
        {31, 16334, "NOISE LEVEL : 50%"},
        {32, 0, "FILTER : 2ND ORDER LPF"},
        {32, 1, "FILTER : 4TH ORDER LPF"},
        {33, 0, "LFO1 WAVEFORM : SINE"},
        {33, 1, "LFO1 WAVEFORM : TRIANGLE"},
        {33, 2, "LFO1 WAVEFORM : SAWTOOTH"},
        {33, 3, "LFO1 WAVEFORM : SQUARE"},
        {33, 4, "LFO1 WAVEFORM : RANDOM"},
        {34, 1, "LFO2 WAVEFORM : TRIANGLE"},
        {35, 511, "OSC1 FREQ MOD : 100%"},
        {36, 127, "OSC1 PWM MOD : 100%"},
        {37, 256, "OSC2 FREQ MOD : 50%"},
        {38, 64, "OSC2 PWM MOD : 50%"},
        {39, 127, "MIXER MOD : 100%"},
        {41, 1, "GLIDE TIME : 0 MS"},
        {41, 23, "GLIDE TIME : 1 MS"},
        {41, 4400, "GLIDE TIME : 100 MS"},
        {42, 500, "DISTORTION  :100%"},
        {42, 3, "DISTORTION  :1%"},
        {42, 12, "DISTORTION  :2%"},
    };
    auto p = makePanel();
    for (const auto& c : cases) {
        p->turn(c.wheel, c.position);
        EXPECT_EQ(p->last(), c.message) << "MMWheel" << c.wheel << " at " << c.position;
    }
}

TEST(FrontPanel, EveryMessageOfEveryPositionFitsTheLine) {
    auto p = makePanel();
    size_t longest = 0;
    for (int n = 1; n <= kWheelCount; ++n) {
        RangeControl& k = p->form.MMWheel(n);
        for (int32_t v = k.MinValue(); v <= k.MaxValue(); ++v) {
            p->shown.clear();
            p->turn(n, v);
            for (const std::string& m : p->shown) {
                ASSERT_LE(m.size(), 26u) << m;
                longest = std::max(longest, m.size());
            }
        }
    }
    // Equality shows that the limit is reached, not just kept: "OSC1 TUNING: +12 SEMITONES" is 26
    // characters long.
    EXPECT_EQ(longest, 26u);
}

TEST(FrontPanel, KnobParameters) {
    auto p = makePanel();
    Engine& e = p->engine;
    // The comparison is exact, so semitone and LFO values are worked out in long double and then
    // rounded to float32. Octaves give 2^position, so -3 gives 0.125; semitones give
    // 2^(position/12), so 12 gives 2.
    const struct {
        int wheel;
        int32_t position;
        const Relaxed<float32>* param;
        float32 expected;
    } floats[] = {
        {1, -3, &e.Osc1OctaveMul, 0.125f},
        {1, 3, &e.Osc1OctaveMul, 8.0f},
        {4, -1, &e.Osc2OctaveMul, 0.5f},
        {2, 12, &e.Osc1SemitoneMul, 2.0f},
        {2, -12, &e.Osc1SemitoneMul, 0.5f},
        {5, 7, &e.Osc2SemitoneMul, static_cast<float32>(std::exp2(7.0L / 12.0L))},
        {5, 0, &e.Osc2SemitoneMul, 1.0f},
        {3, -50, &e.Osc1DetuneHz, -5.0f},
        {3, 1, &e.Osc1DetuneHz, static_cast<float32>(0.1L)},
        {6, 25, &e.Osc2DetuneHz, 2.5f},
        {11, 500, &e.VolAttackRate, rate(32768, 500)},
        {11, 3000, &e.VolAttackRate, rate(32768, 3000)},
        {15, 2000, &e.FiltAttackRate, rate(32768, 2000)},
        {23, 0, &e.LFO1Rate, static_cast<float32>(0.1L)},
        {23, 2000, &e.LFO1Rate, 10.0f},
        {24, 1000, &e.LFO2Rate, 1.0f},
        {24, 1, &e.LFO2Rate, static_cast<float32>(0.1L * std::pow(10.0L, 0.001L))},
    };
    for (const auto& c : floats) {
        p->turn(c.wheel, c.position);
        EXPECT_EQ(c.param->load(), c.expected) << "MMWheel" << c.wheel << " at " << c.position;
    }
    p->turn(11, 500);
    // Fixed numbers check the rate formula itself, which the table above takes from rate(): 32768
    // / (3.1623 * 44.1) = 234.97.
    EXPECT_NEAR(e.VolAttackRate.load(), 234.97f, 0.005f);
    p->turn(11, 3000);
    EXPECT_NEAR(e.VolAttackRate.load(), 0.743f, 0.0005f);

    // The stored wave code is not the knob position: the first oscillator's positions 0 to 4 store
    // 1, 2, 5, 4, 0. Code 5 is the pulse for an oscillator but the random wave for an LFO, so the
    // two mappings cannot be merged.
    const struct {
        int wheel;
        int32_t position;
        const Relaxed<int32_t>* param;
        int32_t expected;
    } ints[] = {
        {29, 0, &e.Osc1Wave, 1},           {29, 1, &e.Osc1Wave, 2},    {29, 2, &e.Osc1Wave, 5},
        {29, 3, &e.Osc1Wave, 4},           {29, 4, &e.Osc1Wave, 0},    {30, 2, &e.Osc2Wave, 5},
        {33, 0, &e.LFO1Wave, 0},           {33, 1, &e.LFO1Wave, 4},    {33, 2, &e.LFO1Wave, 2},
        {33, 3, &e.LFO1Wave, 1},           {33, 4, &e.LFO1Wave, 5},    {34, 4, &e.LFO2Wave, 5},
        {32, 0, &e.FilterType, 0},         {32, 1, &e.FilterType, 1},  {41, 4400, &e.GlideTime, 4400},
        {13, 20000, &e.VolSustain, 20000}, {17, 0, &e.FiltSustain, 0},
    };
    for (const auto& c : ints) {
        p->turn(c.wheel, c.position);
        EXPECT_EQ(c.param->load(), c.expected) << "MMWheel" << c.wheel << " at " << c.position;
    }
}

TEST(FrontPanel, SustainRerunsDecayAndReleaseAndEndsOnItsOwnMessage) {
    auto p = makePanel();
    Engine& e = p->engine;
    EXPECT_EQ(e.VolDecayRate.load(), 0.0f) << "full sustain: nothing to decay";
    p->turn(12, 2000);
    p->turn(14, 1500);
    p->shown.clear();

    p->form.MMWheel(13).setValue(16384);
    EXPECT_EQ(e.VolSustain.load(), 16384);
    // Decay falls from 32768 to the sustain level and release from there to 0. At half sustain
    // both cover 16384: over 100 ms that is 3.715 per sample, over 31.6 ms about 11.75.
    EXPECT_EQ(e.VolDecayRate.load(), rate(32768 - 16384, 2000));
    EXPECT_EQ(e.VolReleaseRate.load(), rate(16384, 1500));
    EXPECT_EQ(p->shown, (std::vector<std::string>{"VOL ENV DECAY : 100 MS", "VOL ENV RELEASE: 32 MS",
                                                  "VOL ENV SUSTAIN : 50%"}));
    EXPECT_EQ(p->form.MMWheel(12).Value(), 2000);
    EXPECT_EQ(p->form.MMWheel(14).Value(), 1500);

    p->shown.clear();
    p->form.MMWheel(17).setValue(0);
    // With sustain at 0 there is nothing left to release, so that rate is 0, while decay covers
    // the full 32768 within its start time of 10 ms.
    EXPECT_EQ(e.FiltReleaseRate.load(), 0.0f);
    EXPECT_EQ(e.FiltDecayRate.load(), rate(32768, 1000));
    EXPECT_EQ(p->shown, (std::vector<std::string>{"FILT ENV DECAY : 10 MS", "FILT ENV RELEASE: 3 MS",
                                                  "FILT ENV SUSTAIN : 0%"}));
}

TEST(FrontPanel, UnchangedValuesAndKnobsWithoutHandlerShowNothing) {
    auto p = makePanel();
    for (int n = 1; n <= kWheelCount; ++n) {
        RangeControl& k = p->form.MMWheel(n);
        k.setValue(k.Value());
        // A knob at its maximum is pushed one beyond it; the value is held at the maximum, so
        // nothing changes and no message may appear. Other knobs get their present value a second
        // time.
        k.setValue(k.Value() == k.MaxValue() ? k.MaxValue() + 1 : k.Value());
    }
    EXPECT_TRUE(p->shown.empty());

    // The ring-modulator level and the matrix cut-off amount change the sound, silently.
    p->form.MMWheel(10).setValue(20000);
    p->form.MMWheel(40).setValue(127);
    EXPECT_EQ(p->positions.wheel(10), 20000);
    EXPECT_EQ(p->positions.wheel(40), 127);
    EXPECT_TRUE(p->shown.empty());
    EXPECT_FALSE(p->form.run("MMWheel10Change"));
    EXPECT_FALSE(p->form.run("MMWheel40Change"));
}

TEST(FrontPanel, CaptionClicksShowTheirKnobsMessageAgain) {
    auto p = makePanel();
    // The volume and distortion knobs are set apart, 61% against 50%, so the message shows which
    // of the two a caption re-ran.
    p->turn(25, 20000);
    p->turn(42, 250);
    for (int n = 1; n <= kWheelCount; ++n) {
        const KnobRow& row = kKnobRows[n];
        if (!row.click) {
            EXPECT_FALSE(p->form.captionOf(n).OnClick) << row.caption;
            continue;
        }
        p->shown.clear();
        p->form.captionOf(n).click();
        // Every caption re-runs its own knob, except "Distort" (the volume's) and "Ring Mod".
        const int target = n == 42 ? 25 : n;
        if (n == 10) {
            EXPECT_TRUE(p->shown.empty()) << "Label6Click does nothing";
        } else {
            // Compares the last message only, since a sustain knob shows its decay and release
            // messages before its own.
            EXPECT_EQ(p->last(), knobMessage(target, p->form.MMWheel(target).Value(), p->engine))
                << row.label;
        }
    }
    p->shown.clear();
    p->form.label("Label38")->click();
    EXPECT_EQ(p->shown, (std::vector<std::string>{"VOLUME  :61%"}));
    // run() reports whether a handler of that name exists, not whether it did anything:
    // Label6Click is there but has no effect. Label38Click is unknown to it, although clicking
    // Label38 worked just above.
    EXPECT_TRUE(p->form.run("Label6Click"));
    EXPECT_FALSE(p->form.run("Label38Click"));
    EXPECT_EQ(p->form.captionOf(40).Caption, "Cut-off");
    EXPECT_EQ(p->form.label("Label6")->Caption, "Ring Mod");

    // A click stores the knob's value again.
    p->engine.Osc1OctaveMul = 99.0f;
    // The engine value was overwritten without moving the knob, which still stands at 0, so
    // re-running its handler stores 2^0 = 1.
    p->form.label("Label2")->click();
    EXPECT_EQ(p->engine.Osc1OctaveMul.load(), 1.0f);
    EXPECT_EQ(p->last(), "OSC1 TUNING : +0 OCTAVES");
}

TEST(FrontPanel, SwitchesLiveInThePanelPositionsAndOnlySyncShowsAMessage) {
    auto p = makePanel();
    p->form.LEDButton2.click();
    EXPECT_TRUE(p->positions.LEDButton2.load());
    EXPECT_EQ(p->last(), "OSCILLATOR SYNC ON");
    p->form.LEDButton2.click();
    EXPECT_FALSE(p->positions.LEDButton2.load());
    EXPECT_EQ(p->last(), "OSCILLATOR SYNC OFF");

    p->shown.clear();
    p->form.LEDButton17.click();
    p->form.LEDButton23.click();
    // Switching from code updates the position as a click does, but shows no message, even for the
    // sync button.
    p->form.LEDButton2.setStateOn(true);
    EXPECT_TRUE(p->positions.LEDButton17.load());
    EXPECT_TRUE(p->positions.LEDButton23.load());
    EXPECT_TRUE(p->positions.LEDButton2.load());
    EXPECT_TRUE(p->shown.empty());

    // The sequencer's switches take their handlers from outside.
    std::vector<bool> play;
    p->form.LEDButton4.OnClick = [&] { play.push_back(p->form.LEDButton4.StateOn()); };
    p->form.LEDButton4.click();
    p->form.LEDButton4.click();
    // The first click reports false, so the button starts switched on, and its state has changed
    // before OnClick runs.
    EXPECT_EQ(play, (std::vector<bool>{false, true}));
    EXPECT_EQ(p->form.LEDButton4.ColorOn(), kLime);
    EXPECT_EQ(p->form.LEDButton3.ColorOn(), kFuchsia);
}

TEST(FrontPanel, BuildingTheWindowSetsStartPositionsAndRunsNoHandler) {
    PanelPositions positions;
    // Filled with the maximum beforehand, so for a knob that starts elsewhere the start value
    // found below must have been written by the window.
    for (int n = 1; n <= kWheelCount; ++n) positions.MMWheel[n] = kKnobRows[n].max;
    positions.LEDButton2 = true;
    positions.GateSlider1 = 32768;
    auto engine = std::make_unique<Engine>(positions);
    auto form = std::make_unique<TForm1>(*engine);

    for (int n = 1; n <= kWheelCount; ++n) EXPECT_EQ(positions.wheel(n), kKnobRows[n].start) << n;
    EXPECT_FALSE(positions.LEDButton2.load());
    EXPECT_EQ(positions.GateSlider1.load(), 32768) << "another window's control";
    // Start-up stores 2 here, so a 0 shows that setting the start positions did not run the
    // waveform handler.
    EXPECT_EQ(engine->Osc1Wave.load(), 0) << "no handler ran";
    EXPECT_EQ(engine->VolAttackRate.load(), 0.0f);
    EXPECT_EQ(form->MMLEDLABEL1.Caption(), "KORVANE V3.0");
    EXPECT_EQ(form->StatusBar1.SimpleText, "DSP Usage : 0%");
    EXPECT_EQ(form->comboBox(1).Items.size(), 12u);
    EXPECT_TRUE(form->comboBox(2).Items.empty()) << "designed empty";
    EXPECT_EQ(form->comboBox(1).ItemIndex(), -1);
}

TEST(FrontPanel, StartUpDerivesEveryParameterFromTheStartPositions) {
    // Built without FormCreate so that the recorder is attached first; with its default,
    // makePanel() runs FormCreate before recording begins and leaves shown empty.
    auto p = makePanel(false);
    p->form.FormCreate();
    const Engine& e = p->engine;
    EXPECT_EQ(p->last(), "KORVANE V3.0");
    // Guards the size() - 2 below, which would wrap around on a shorter list.
    ASSERT_GE(p->shown.size(), 2u);
    EXPECT_EQ(p->shown[p->shown.size() - 2], "GLIDE TIME : 0 MS") << "DisplayInit ends on the glide message";
    EXPECT_EQ(e.Osc1Wave.load(), 2);
    EXPECT_EQ(e.Osc2Wave.load(), 2);
    EXPECT_EQ(e.Osc1OctaveMul.load(), 1.0f);
    EXPECT_EQ(e.Osc2SemitoneMul.load(), 1.0f);
    EXPECT_EQ(e.Osc1DetuneHz.load(), 0.0f);
    EXPECT_EQ(e.LFO1Wave.load(), 0);
    EXPECT_EQ(e.LFO1Rate.load(), static_cast<float32>(0.1L * std::pow(10.0L, 0.001L)));
    EXPECT_EQ(e.FilterType.load(), 1);
    EXPECT_EQ(e.GlideTime.load(), 1);
    EXPECT_EQ(e.VolAttackRate.load(), rate(32768, 500));
    EXPECT_EQ(e.VolDecayRate.load(), 0.0f);
    EXPECT_EQ(e.VolReleaseRate.load(), rate(32768, 500));
    EXPECT_EQ(e.FiltDecayRate.load(), 0.0f);
    EXPECT_EQ(e.Osc1Freq, 5.0L);
    EXPECT_EQ(e.VolEnvStage, kAttack);
    for (int c : {1, 2, 3, 4, 5, 6, 8}) EXPECT_EQ(p->form.comboBox(c).Text(), "None") << c;
    for (const Relaxed<int32_t>* sel : {&e.ModSelOsc1FM, &e.ModSelOsc1PWM, &e.ModSelOsc2FM, &e.ModSelOsc2PWM,
                                        &e.ModSelMixer, &e.ModSelCutoff, &e.RingModSource})
        EXPECT_EQ(sel->load(), 0);
    EXPECT_EQ(e.waveTables.entry(0, 8192), 32767) << "the wave tables are built";
}

TEST(FrontPanel, DisplayInitRunsTheHandlersInItsOrder) {
    auto p = makePanel();
    p->form.comboBox(1).setItemIndex(3);
    EXPECT_EQ(p->engine.ModSelOsc1FM.load(), 0) << "selecting from code runs no handler";
    // A value the knob does not have; DisplayInit must replace it with the knob's position, 1.
    p->engine.GlideTime = 77;
    p->shown.clear();

    p->form.DisplayInit();
    std::vector<std::string> expected;
    // Rebuilds the expected list from the tables: knobs in alsoShows come before the knob itself,
    // as decay and release do for sustain, and a zero entry is skipped.
    for (int n : kDisplayInitKnobs) {
        for (int other : kKnobRows[n].alsoShows)
            if (other) expected.push_back(knobMessage(other, p->positions.wheel(other), p->engine));
        expected.push_back(knobMessage(n, p->positions.wheel(n), p->engine));
    }
    EXPECT_EQ(p->shown, expected);
    // The expected list follows the tables, so this fixed count and the two fixed messages catch a
    // change in the tables themselves.
    EXPECT_EQ(p->shown.size(), 43u);
    EXPECT_EQ(p->shown.front(), "OSC1 TUNING : +0 OCTAVES");
    EXPECT_EQ(p->shown.back(), "GLIDE TIME : 0 MS");
    EXPECT_EQ(p->engine.GlideTime.load(), 1);
    // The combo box handlers run too, so the selection made silently from code reaches the engine
    // only now.
    EXPECT_EQ(p->engine.ModSelOsc1FM.load(), 3);
}

TEST(FrontPanel, CutoffPercentFollowsItsFormulaAtEveryPosition) {
    auto p = makePanel();
    for (int32_t v = 1; v <= 999; ++v) {
        // llrint rounds halves to even in the default rounding mode. Position 500 gives 50.05 and
        // shows 50; position 1 gives 0.1 and shows 0. knobMessage takes the position as an
        // argument, so the knob itself is not moved.
        const int64_t percent = std::llrint(static_cast<extended>(v) / 999.0L * 100.0L);
        ASSERT_EQ(knobMessage(19, v, p->engine), "FILTER CUTOFF : " + std::to_string(percent) + "%") << v;
    }
}
