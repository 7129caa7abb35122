// MIDI learn: binding the next channel-1 controller, moving knobs and switches as the mouse
// would, forgetting, rebinding, the settings lines, and no effect at all without bindings.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Instrument.h"
#include "audio/OfflineOutput.h"
#include "files/IniFile.h"
#include "tests/TestFiles.h"

using namespace korvane;

namespace {

// Answers each file dialog with a cancel, as these tests need no files chosen.
struct NoDialog final : FileDialog {
    std::optional<std::string> run(const DialogSetup&) override { return std::nullopt; }
};

// A complete instrument with offline output that records the display's captions in order. MIDI
// goes in through DoEvent and sound comes out through renderBuffer, so a test covers the path from
// controller to samples.
struct Rig {
    NoDialog dialog;
    std::unique_ptr<Instrument> k =
        std::make_unique<Instrument>([](Engine& e) { return std::make_unique<OfflineOutput>(e); }, dialog);
    std::vector<std::string> shown;
    Rig() {
        // Hooked up after the instrument is built, so captions set during its construction are not
        // in `shown`. The callback holds `this`, so a Rig must stay where it was made.
        k->Form1.MMLEDLABEL1.OnCaptionSet = [this](const std::string& t) { shown.push_back(t); };
    }
    // 0xB0 is a control change on channel 1; 0xB1 would be the same on channel 2.
    void cc(uint8_t controller, uint8_t value, uint8_t status = 0xB0) {
        k->midi.DoEvent(status, controller, value);
    }
    std::string last() const { return k->Form1.MMLEDLABEL1.Caption(); }
    // Has the engine fill one buffer and returns it as samples. Each call moves the engine on, so
    // two rigs can only be compared after the same number of calls.
    std::vector<int16_t> renderBuffer() {
        std::vector<uint8_t> bytes(2 * kBufferSamples);
        WaveHdr hdr;
        hdr.lpData = bytes.data();
        hdr.dwBufferLength = static_cast<uint32_t>(bytes.size());
        bool more = true;
        k->engine.MMWaveOut1BufferLoad(hdr, more);
        std::vector<int16_t> s(kBufferSamples);
        // Two bytes per sample, low byte first: 0x34, 0x12 gives 0x1234.
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        return s;
    }
};

}  // namespace

TEST(MidiLearn, ALearnedControllerTurnsTheKnobEndToEndWithTheMouseTurnsMessages) {
    for (const int knob : {19, 1, 13, 25, 40, 41}) {
        // One rig is driven by the learned controller, the other by setting the knob directly.
        // Equal captions and equal sound mean both ways do the same work.
        Rig learnt, mouse;
        learnt.k->learn.beginLearning(LearnTarget::knob(knob));
        EXPECT_EQ(learnt.last(), "LEARN CC : " + MidiLearn::displayName(LearnTarget::knob(knob)));
        learnt.cc(21, 90);
        EXPECT_EQ(learnt.last(), "CC 21 : " + MidiLearn::displayName(LearnTarget::knob(knob)));
        // Controller 21 is 0x15 and value 90 is 0x5A.
        EXPECT_EQ(learnt.k->midi.Edit1, "B0 15 5A");
        EXPECT_EQ(learnt.k->Form1.MMWheel(knob).Value(), mouse.k->Form1.MMWheel(knob).Value())
            << "the binding message itself moves nothing";

        RangeControl& k = learnt.k->Form1.MMWheel(knob);
        // Drops the two learning captions, which the mouse rig never showed, so the lists can be
        // compared whole.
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
        // The comma expression first puts the mouse rig's knob at the minimum, where the learned
        // one already stands, and then renders.
        EXPECT_EQ(learnt.renderBuffer(),
                  (mouse.k->Form1.MMWheel(knob).setValue(k.MinValue()), mouse.renderBuffer()));
    }
}

TEST(MidiLearn, PositionsAreLinearOverTheRangeRoundedHalfToEven) {
    struct Case {
        int32_t lo, hi;
        uint8_t value;
        int32_t position;
    };
    // The position is lo + (hi - lo) * value / 127, rounded. For -3..3, value 75 gives 6 * 75 /
    // 127 = 3.54, rounded to 4, so position 1. As 127 is odd, no whole range can land exactly on a
    // half.
    for (const Case c : {Case{1, 999, 0, 1}, Case{1, 999, 127, 999}, Case{1, 999, 64, 504},  // 1 + 502.93
                         Case{-3, 3, 63, -0}, Case{-3, 3, 64, 0}, Case{-3, 3, 74, 0},        // 3.496 -> 3
                         Case{-3, 3, 75, 1}, Case{0, 32768, 1, 258}, Case{0, 1, 63, 0}, Case{0, 1, 64, 1}}) {
        EXPECT_EQ(MidiLearn::knobPosition(c.lo, c.hi, c.value), c.position)
            << c.lo << ".." << c.hi << " " << int(c.value);
    }
}

TEST(MidiLearn, SwitchesTurnOnFrom64AndOffBelowWithTheirClick) {
    Rig r;
    r.k->learn.beginLearning(LearnTarget::sw(2));
    EXPECT_EQ(r.last(), "LEARN CC : OSC SYNC");
    // This message only binds controller 64 to the switch. The captions so far are then cleared,
    // so that `shown` holds just the clicks.
    r.cc(64, 0);
    r.shown.clear();
    r.cc(64, 64);
    EXPECT_TRUE(r.k->Form1.LEDButton2.StateOn());
    r.cc(64, 127);  // already on: no click
    r.cc(64, 63);
    EXPECT_FALSE(r.k->Form1.LEDButton2.StateOn());
    r.cc(64, 0);
    // Four messages, two lines: only the changes of state at 64 and at 63 click the switch.
    EXPECT_EQ(r.shown, (std::vector<std::string>{"OSCILLATOR SYNC ON", "OSCILLATOR SYNC OFF"}));

    r.k->learn.beginLearning(LearnTarget::sw(23));
    r.cc(65, 0);
    r.cc(65, 100);
    EXPECT_TRUE(r.k->Form1.LEDButton23.StateOn());
    // The engine's own copy of the panel must follow the button, not just the button itself.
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
    // The channel 2 message neither binds nor ends learning, so the target is still waiting.
    EXPECT_EQ(l.learning(), cutoff);
    l.cancel();
    // With learning cancelled, controller 7 is bound to nothing, and the cutoff knob stays at the
    // 999 it started from.
    r.cc(7, 0);
    EXPECT_EQ(r.k->Form1.MMWheel(19).Value(), 999);
    EXPECT_EQ(changes, 0);

    // One controller, two controls: the last one bound gets it.
    l.beginLearning(cutoff);
    r.cc(7, 10);
    l.beginLearning(reso);
    r.cc(7, 10);
    // Taking controller 7 away from the cutoff and giving it to the resonance counts as one
    // change, not two.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(l.controllerOf(cutoff), std::nullopt);
    EXPECT_EQ(l.controllerOf(reso), 7);
    r.cc(7, 127);
    EXPECT_EQ(r.k->Form1.MMWheel(20).Value(), 950);
    EXPECT_EQ(r.k->Form1.MMWheel(19).Value(), 999);

    // One control, two controllers in turn: only the second moves it.
    l.beginLearning(reso);
    // This binds controller 8 and in the same step releases 7, so the message after it moves
    // nothing.
    r.cc(8, 10);
    r.cc(7, 0);
    EXPECT_EQ(r.k->Form1.MMWheel(20).Value(), 950);
    r.cc(8, 0);
    EXPECT_EQ(r.k->Form1.MMWheel(20).Value(), 1);

    EXPECT_EQ(l.menuItems(reso),
              (std::vector<std::string>{"Learn MIDI controller", "Forget MIDI controller"}));
    l.forget(reso);
    EXPECT_EQ(r.last(), "FORGET CC : RESONANCE");
    // Three bindings and one forget. The cancelled attempts and the knob moves are not counted.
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
        // Controller 127 has three digits, so the bound message is as long as its number can make
        // it. Forgetting the target afterwards leaves the controller free for the next round.
        r.cc(127, 0);
        r.k->learn.forget(t);
        // The prompt, the binding and the forgetting give one caption each. A fourth would mean
        // that the binding message also moved the control.
        ASSERT_EQ(r.shown.size(), 3u) << MidiLearn::keyOf(t);
        for (const std::string& s : r.shown) {
            EXPECT_LE(s.size(), 26u) << s;
            for (char c : s) EXPECT_FALSE(c >= 'a' && c <= 'z') << s;
        }
    }
}

TEST(MidiLearn, BindingsSaveAndLoadBackWithEveryOtherLineIntact) {
    // Mixes what a hand-edited file may hold: other capitals, spaces around the equals sign, one
    // controller given twice, values that cannot be used and a key that names no control.
    const std::string before =
        "; Korvane\n[Audio]\nBuffers=30\n[CC]\nCut-off=71\nResonance=71\n"
        "[learn]\nmmwheel20 = 5\nMMWheel21=x\nMMWheel22=300\nMMWheel23=5\nNothing=9\n[Midi]\nDisabled=0\n";
    Rig r;
    MidiLearn& l = r.k->learn;
    l.load(IniFile::parse(before));
    // 5 went on to MMWheel23, the later control; "x" and 300 bind nothing.
    EXPECT_EQ(l.controllerOf(LearnTarget::knob(20)), std::nullopt);
    EXPECT_EQ(l.controllerOf(LearnTarget::knob(23)), 5);
    EXPECT_EQ(l.targetOf(5), LearnTarget::knob(23));

    l.beginLearning(LearnTarget::knob(19));
    r.cc(74, 1);
    l.beginLearning(LearnTarget::sw(2));
    r.cc(64, 1);
    l.forget(LearnTarget::knob(23));
    // Saving starts from the old text, not from an empty file, because it has to edit the lines in
    // place.
    IniFile ini = IniFile::parse(before);
    l.saveTo(ini);
    // Keys that lost their binding, mmwheel20 and MMWheel23, stay with an empty value. New
    // bindings go at the end of the [learn] section, and the unusable values and the unknown key
    // are left as they were.
    EXPECT_EQ(ini.text(),
              "; Korvane\n[Audio]\nBuffers=30\n[CC]\nCut-off=71\nResonance=71\n"
              "[learn]\nmmwheel20 = "
              "\nMMWheel21=x\nMMWheel22=300\nMMWheel23=\nNothing=9\nMMWheel19=74\nLEDButton2=64\n"
              "[Midi]\nDisabled=0\n");

    Rig other;
    other.k->learn.load(ini);
    EXPECT_EQ(other.k->learn.targetOf(74), LearnTarget::knob(19));
    EXPECT_EQ(other.k->learn.targetOf(64), LearnTarget::sw(2));
    EXPECT_EQ(other.k->learn.targetOf(5), std::nullopt);
    // The loaded binding works at once: value 0 takes the knob to its minimum of 1.
    other.cc(74, 0);
    EXPECT_EQ(other.k->Form1.MMWheel(19).Value(), 1);
}

TEST(MidiLearn, TheInstrumentStoresBindingsInItsSettingsFileAndReadsThemAtStart) {
    korvane::testing::TempDir tmp;
    const std::string path = tmp.path("Korvane3.INI");
    korvane::testing::writeText(path, "[CC]\nCut-off=71\n");
    auto make = [&] {
        Instrument::Environment env;
        env.settingsPath = path;
        // Static, because the dialog is handed to an instrument that lives on after this lambda
        // returns.
        static NoDialog dialog;
        return std::make_unique<Instrument>([](Engine& e) { return std::make_unique<OfflineOutput>(e); },
                                            dialog, std::move(env));
    };
    {
        // This instrument is destroyed at the end of the block, so the one made later can know the
        // binding only from the file.
        auto k = make();
        k->learn.beginLearning(LearnTarget::knob(20));
        k->midi.DoEvent(0xB0, 16, 0);
        EXPECT_EQ(k->Form1.MMLEDLABEL1.Caption(), "CC 16 : RESONANCE");
    }
    // Storing adds a [Learn] section after the existing text, which keeps its lines.
    EXPECT_EQ(IniFile::load(path).text(), "[CC]\nCut-off=71\n\n[Learn]\nMMWheel20=16\n");
    auto k = make();
    k->midi.DoEvent(0xB0, 16, 127);
    EXPECT_EQ(k->Form1.MMWheel(20).Value(), 950);

    // A settings file that cannot be replaced: the binding holds for this run, and the line says
    // it was not stored.
    ::chmod(tmp.dir.c_str(), 0500);
    // The folder is read-only at this point, and storing happens while the binding message is
    // handled. That is why the mode can be restored before the checks.
    k->learn.beginLearning(LearnTarget::knob(19));
    k->midi.DoEvent(0xB0, 17, 0);
    ::chmod(tmp.dir.c_str(), 0700);
    // Root may write despite the folder's mode, so the caption is checked only for other users.
    if (::geteuid() != 0) {
        EXPECT_EQ(k->Form1.MMLEDLABEL1.Caption(), "MIDI LEARN NOT SAVED");
    }
    EXPECT_EQ(k->learn.targetOf(17), LearnTarget::knob(19));
}

TEST(MidiLearn, WithoutBindingsAControllerChangesNothing) {
    Rig quiet, plain;
    // Both rigs play the same note and render one buffer, so their engines are in step when only
    // one of them receives controllers.
    for (Rig* r : {&quiet, &plain}) {
        r->k->midi.DoEvent(0x90, 60, 100);
        r->renderBuffer();
    }
    const std::string before = quiet.last();
    for (int c = 0; c < 128; c += 7) quiet.cc(static_cast<uint8_t>(c), 127);
    // The loop steps by 7 and ends at 126, which is 0x7E: the message text still follows each
    // event.
    EXPECT_EQ(quiet.k->midi.Edit1, "B0 7E 7F");
    EXPECT_EQ(quiet.last(), before);
    EXPECT_EQ(quiet.shown, plain.shown);
    for (int n = 1; n <= kWheelCount; ++n)
        EXPECT_EQ(quiet.k->Form1.MMWheel(n).Value(), plain.k->Form1.MMWheel(n).Value());
    // Compares the sound of the held note buffer by buffer, since a controller could change the
    // engine without moving a knob.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(quiet.renderBuffer(), plain.renderBuffer()) << i;
}
