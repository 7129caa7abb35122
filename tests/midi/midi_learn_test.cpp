// MIDI learn: binding the next channel-1 controller, moving knobs and switches as the mouse
// would, forgetting, rebinding, the settings lines, and no effect at all without bindings.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Instrument.h"
#include "audio/OfflineOutput.h"

using namespace korvane;

namespace {

struct NoDialog final : FileDialog {
    std::optional<std::string> run(const DialogSetup&) override { return std::nullopt; }
};

struct Rig {
    NoDialog dialog;
    std::unique_ptr<Instrument> k = std::make_unique<Instrument>(
        [](Engine& e) { return std::make_unique<OfflineOutput>(e); }, dialog);
    std::vector<std::string> shown;
    Rig() {
        k->Form1.MMLEDLABEL1.OnCaptionSet = [this](const std::string& t) { shown.push_back(t); };
    }
    void cc(uint8_t controller, uint8_t value, uint8_t status = 0xB0) { k->midi.DoEvent(status, controller, value); }
    std::string last() const { return k->Form1.MMLEDLABEL1.Caption(); }
    std::vector<int16_t> renderBuffer() {
        std::vector<uint8_t> bytes(2 * kBufferSamples);
        WaveHdr hdr;
        hdr.lpData = bytes.data();
        hdr.dwBufferLength = static_cast<uint32_t>(bytes.size());
        bool more = true;
        k->engine.MMWaveOut1BufferLoad(hdr, more);
        std::vector<int16_t> s(kBufferSamples);
        for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        return s;
    }
};

}  // namespace

TEST(MidiLearn, ALearnedControllerTurnsTheKnobEndToEndWithTheMouseTurnsMessages) {
    for (const int knob : {19, 1, 13, 25, 40, 41}) {
        Rig learnt, mouse;
        learnt.k->learn.beginLearning(LearnTarget::knob(knob));
        EXPECT_EQ(learnt.last(), "LEARN CC : " + MidiLearn::displayName(LearnTarget::knob(knob)));
        learnt.cc(21, 90);
        EXPECT_EQ(learnt.last(), "CC 21 : " + MidiLearn::displayName(LearnTarget::knob(knob)));
        EXPECT_EQ(learnt.k->midi.Edit1, "B0 15 5A");
        EXPECT_EQ(learnt.k->Form1.MMWheel(knob).Value(), mouse.k->Form1.MMWheel(knob).Value())
            << "the binding message itself moves nothing";

        RangeControl& k = learnt.k->Form1.MMWheel(knob);
        learnt.shown.clear();
        for (int v = 0; v <= 127; ++v) {
            learnt.cc(21, static_cast<uint8_t>(v));
            mouse.k->Form1.MMWheel(knob).setValue(MidiLearn::knobPosition(k.MinValue(), k.MaxValue(), v));
        }
        learnt.cc(21, 127);  // no change: no handler, no message
        EXPECT_EQ(learnt.shown, mouse.shown) << knob;
        EXPECT_EQ(k.Value(), k.MaxValue()) << knob;
        learnt.cc(21, 0);
        EXPECT_EQ(k.Value(), k.MinValue()) << knob;
        EXPECT_EQ(learnt.renderBuffer(), (mouse.k->Form1.MMWheel(knob).setValue(k.MinValue()), mouse.renderBuffer()));
    }
}

TEST(MidiLearn, PositionsAreLinearOverTheRangeRoundedHalfToEven) {
    struct Case {
        int32_t lo, hi;
        uint8_t value;
        int32_t position;
    };
    for (const Case c : {Case{1, 999, 0, 1}, Case{1, 999, 127, 999}, Case{1, 999, 64, 504},  // 1 + 502.93
                         Case{-3, 3, 63, -0}, Case{-3, 3, 64, 0}, Case{-3, 3, 74, 0},        // 3.496 -> 3
                         Case{-3, 3, 75, 1}, Case{0, 32768, 1, 258}, Case{0, 1, 63, 0}, Case{0, 1, 64, 1}}) {
        EXPECT_EQ(MidiLearn::knobPosition(c.lo, c.hi, c.value), c.position) << c.lo << ".." << c.hi << " " << int(c.value);
    }
}

TEST(MidiLearn, SwitchesTurnOnFrom64AndOffBelowWithTheirClick) {
    Rig r;
    r.k->learn.beginLearning(LearnTarget::sw(2));
    EXPECT_EQ(r.last(), "LEARN CC : OSC SYNC");
    r.cc(64, 0);
    r.shown.clear();
    r.cc(64, 64);
    EXPECT_TRUE(r.k->Form1.LEDButton2.StateOn());
    r.cc(64, 127);  // already on: no click
    r.cc(64, 63);
    EXPECT_FALSE(r.k->Form1.LEDButton2.StateOn());
    r.cc(64, 0);
    EXPECT_EQ(r.shown, (std::vector<std::string>{"OSCILLATOR SYNC ON", "OSCILLATOR SYNC OFF"}));

    r.k->learn.beginLearning(LearnTarget::sw(23));
    r.cc(65, 0);
    r.cc(65, 100);
    EXPECT_TRUE(r.k->Form1.LEDButton23.StateOn());
    EXPECT_TRUE(r.k->engine.panel.LEDButton23);
}

TEST(MidiLearn, CancelForgetAndRebinding) {
    Rig r;
    MidiLearn& l = r.k->learn;
    int changes = 0;
    l.OnBindingsChanged = [&] { ++changes; };
    const LearnTarget cutoff = LearnTarget::knob(19), reso = LearnTarget::knob(20);
    EXPECT_EQ(l.menuItems(cutoff), std::vector<std::string>{"Learn MIDI controller"});

    // Escape: nothing is bound, the next controller moves nothing. Channel 2 never binds.
    l.beginLearning(cutoff);
    EXPECT_TRUE(l.cancel());
    EXPECT_EQ(r.last(), "MIDI LEARN CANCELLED");
    EXPECT_FALSE(l.cancel());
    l.beginLearning(cutoff);
    r.cc(7, 0, 0xB1);
    EXPECT_EQ(l.learning(), cutoff);
    l.cancel();
    r.cc(7, 0);
    EXPECT_EQ(r.k->Form1.MMWheel(19).Value(), 999);
    EXPECT_EQ(changes, 0);

    // One controller, two controls: the last one bound gets it.
    l.beginLearning(cutoff);
    r.cc(7, 10);
    l.beginLearning(reso);
    r.cc(7, 10);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(l.controllerOf(cutoff), std::nullopt);
    EXPECT_EQ(l.controllerOf(reso), 7);
    r.cc(7, 127);
    EXPECT_EQ(r.k->Form1.MMWheel(20).Value(), 950);
    EXPECT_EQ(r.k->Form1.MMWheel(19).Value(), 999);

    // One control, two controllers in turn: only the second moves it.
    l.beginLearning(reso);
    r.cc(8, 10);
    r.cc(7, 0);
    EXPECT_EQ(r.k->Form1.MMWheel(20).Value(), 950);
    r.cc(8, 0);
    EXPECT_EQ(r.k->Form1.MMWheel(20).Value(), 1);

    EXPECT_EQ(l.menuItems(reso), (std::vector<std::string>{"Learn MIDI controller", "Forget MIDI controller"}));
    l.forget(reso);
    EXPECT_EQ(r.last(), "FORGET CC : RESONANCE");
    EXPECT_EQ(changes, 4);
    r.cc(8, 127);
    EXPECT_EQ(r.k->Form1.MMWheel(20).Value(), 1);
    EXPECT_EQ(l.menuItems(reso), std::vector<std::string>{"Learn MIDI controller"});
}

TEST(MidiLearn, EveryMessageFitsTheDisplayInCapitals) {
    Rig r;
    std::vector<LearnTarget> all;
    for (int n = 1; n <= kWheelCount; ++n) all.push_back(LearnTarget::knob(n));
    for (int n : {2, 17, 23}) all.push_back(LearnTarget::sw(n));
    for (const LearnTarget t : all) {
        r.shown.clear();
        r.k->learn.beginLearning(t);
        r.cc(127, 0);
        r.k->learn.forget(t);
        ASSERT_EQ(r.shown.size(), 3u) << MidiLearn::keyOf(t);
        for (const std::string& s : r.shown) {
            EXPECT_LE(s.size(), 26u) << s;
            for (char c : s) EXPECT_FALSE(c >= 'a' && c <= 'z') << s;
        }
    }
}

TEST(MidiLearn, SettingsLinesRoundTripAndSkipWhatTheyCannotUse) {
    Rig r;
    MidiLearn& l = r.k->learn;
    l.load({{"mmwheel19", "74"},  {"LEDButton2", "64"}, {"MMWheel20", "300"}, {"MMWheel21", "x"},
            {"Nothing", "5"},     {"MMWheel22", "74"},  {"MMWheel43", "9"},   {"LEDButton3", "10"},
            {"MMWheel1", " 1 "}});
    // 74 went on to MMWheel22; the rest name no control or no controller 0..127.
    const SettingsLines expected = {{"MMWheel22", "74"}, {"LEDButton2", "64"}};
    EXPECT_EQ(l.lines(), expected);
    Rig other;
    other.k->learn.load(l.lines());
    EXPECT_EQ(other.k->learn.lines(), expected);
    other.cc(74, 127);
    EXPECT_EQ(other.k->Form1.MMWheel(22).Value(), 128);
    other.k->learn.load({});
    EXPECT_TRUE(other.k->learn.lines().empty());
}

TEST(MidiLearn, WithoutBindingsAControllerChangesNothing) {
    Rig quiet, plain;
    for (Rig* r : {&quiet, &plain}) {
        r->k->midi.DoEvent(0x90, 60, 100);
        r->renderBuffer();
    }
    const std::string before = quiet.last();
    for (int c = 0; c < 128; c += 7) quiet.cc(static_cast<uint8_t>(c), 127);
    EXPECT_EQ(quiet.k->midi.Edit1, "B0 7E 7F");
    EXPECT_EQ(quiet.last(), before);
    EXPECT_EQ(quiet.shown, plain.shown);
    for (int n = 1; n <= kWheelCount; ++n) EXPECT_EQ(quiet.k->Form1.MMWheel(n).Value(), plain.k->Form1.MMWheel(n).Value());
    for (int i = 0; i < 5; ++i) ASSERT_EQ(quiet.renderBuffer(), plain.renderBuffer()) << i;
}
