// The setup dialog through the whole instrument: the settings read at start-up, "Save" and
// "Close", the controller table and the MIDI port handling, with a test port and a settings
// file in a folder of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "app/Instrument.h"
#include "audio/OfflineOutput.h"
#include "midi/TestMidiPort.h"
#include "tests/TestFiles.h"
#include "tests/files/ScriptedDialog.h"

using namespace korvane;
using korvane::testing::readText;
using korvane::testing::TempDir;
using korvane::testing::writeText;

namespace {

// An output stream whose device refuses to open.
class RefusingOutput : public OfflineOutput {
public:
    using OfflineOutput::OfflineOutput;
    // The text is part of the test below on errors during Save, which compares it in full with
    // what reaches the caller of the "Save" click.
    void Open() override { throw std::runtime_error("WaveOutOpen: the device is busy"); }
};

// Holds one instrument with everything it is given. Members are destroyed in reverse order, so the
// Instrument goes before the dialog it was handed and before the folder its settings file lies in.
struct SetupRig {
    TempDir tmp;
    std::string path = tmp.path("Korvane/Korvane3.INI");
    korvane::testing::ScriptedDialog dialog;
    // Not owned: the port is moved into the Instrument's environment, and each start() points this
    // at the new one. A copy of the pointer kept from before a restart is stale.
    TestMidiPort* port = nullptr;
    std::unique_ptr<Instrument> k;
    // Read by the stream factory when it runs, not when the rig is made, so a test sets it before
    // start().
    bool refusingOutput = false;

    // A second call is a restart of the program: the folder and the settings file stay, while the
    // instrument and the port are new. References taken from setup() or out() before it are
    // dangling afterwards and must be fetched again.
    void start(std::vector<std::string> devices = {"Keys A:out", "Keys B:out"}) {
        // The old instrument must be gone before the next one is built. The assignment below alone
        // would construct the new one first, and two would share the settings file for a while.
        k.reset();
        Instrument::Environment env;
        env.settingsPath = path;
        auto p = std::make_unique<TestMidiPort>(std::move(devices));
        // Taken before the move, which leaves p empty.
        port = p.get();
        env.midiPort = std::move(p);
        k = std::make_unique<Instrument>(
            [this](Engine& e) -> std::unique_ptr<OutputStream> {
                if (refusingOutput) return std::make_unique<RefusingOutput>(e);
                return std::make_unique<OfflineOutput>(e);
            },
            dialog, std::move(env));
    }
    void storeSettings(const std::string& text) {
        // The file sits in a subfolder of the temporary folder, and opening a file for writing
        // does not create folders. A folder that exists already is no error, so a test may store
        // settings more than once.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        writeText(path, text);
    }
    TForm2& setup() { return k->Form2; }
    OutputStream& out() { return *k->output; }
};

}  // namespace

// Follows one set of defaults through the controls, the stream and the saved file. CheckBox1 is
// the "disabled" box: checked, it means that no port is opened at start-up, and it is stored as
// Disabled=1.
TEST(Setup, FirstStartWithoutAFileHasTheDefaultsAndTheFirstSaveWritesEveryKey) {
    SetupRig rig;
    rig.start();
    TForm2& s = rig.setup();
    EXPECT_EQ(rig.out().NumBuffers(), 60);
    EXPECT_EQ(s.SpinEdit2.Value(), 60);
    EXPECT_TRUE(s.CheckBox1.Checked);
    EXPECT_FALSE(s.MidiOpen);
    EXPECT_EQ(rig.port->opens, 0);
    for (const int32_t slot : s.CCTable) EXPECT_EQ(slot, 71);
    EXPECT_EQ(s.SpinEdit3.Value(), 71);
    EXPECT_EQ(s.ComboBox1.Items, (std::vector<std::string>{"Keys A:out", "Keys B:out"}));
    EXPECT_EQ(s.ComboBox1.Text(), "Keys A:out");
    EXPECT_TRUE(rig.k->startupErrors.empty());
    // Starting only reads. The file and its folder come into being with the first Save.
    EXPECT_FALSE(std::filesystem::exists(rig.path));

    s.Show();
    s.MMSpeedButton1Click();
    EXPECT_FALSE(s.Visible);
    EXPECT_TRUE(rig.out().isOpen());
    EXPECT_FALSE(rig.out().running());  // "Internal": the sequencer starts the sound
    // The whole text is compared, so the order of the sections and keys, the blank lines between
    // sections and the keys with empty values are all fixed here. A new setting has to be added to
    // this string.
    std::string expected = "[Audio]\nBuffers=60\nSystem=0\n\n[CC]\n";
    for (const char* name : Settings::kControllerNames) expected += std::string(name) + "=71\n";
    expected += "\n[Midi]\nDisabled=1\n";
    expected += "\n[Playing]\nChannel=1\nBendRange=0\nVelocityVolume=0\nVelocityFilter=0\n";
    expected += "\n[Tuning]\nKind=table\nA4=440\nScale=\nKeyboardMapping=\n";
    EXPECT_EQ(readText(rig.path), expected);
}

// The start holds the stored count to 2 to 120: 500 becomes 120 and 1 becomes 2, while 30 passes
// unchanged. Text that is no number gives the default 60 instead of a limit. The stream and the
// field must agree on the result.
TEST(Setup, TheStoredBufferCountIsLimitedAtStartUp) {
    struct Case {
        const char* stored;
        int32_t used;
    };
    for (const Case c : {Case{"500", 120}, {"1000", 120}, {"1", 2}, {"30", 30}, {"many", 60}}) {
        SetupRig rig;
        // The section is in lower case and the key in upper case, unlike what Save writes, so the
        // lookup has to ignore case.
        rig.storeSettings(std::string("[audio]\nBUFFERS=") + c.stored + "\n");
        rig.start();
        EXPECT_EQ(rig.out().NumBuffers(), c.used) << c.stored;
        EXPECT_EQ(rig.setup().SpinEdit2.Value(), c.used) << c.stored;
    }
}

TEST(Setup, StoredInputEnabledOpensTheFirstDeviceAndWithoutDevicesReportsIt) {
    SetupRig rig;
    rig.storeSettings("[Midi]\nDisabled=0\n[CC]\nvolume=12\n");
    rig.start();
    EXPECT_TRUE(rig.setup().MidiOpen);
    EXPECT_EQ(rig.port->openDevice, "Keys A:out");
    EXPECT_TRUE(rig.port->started);
    EXPECT_EQ(rig.setup().CCTable[7], 12);

    // The same file still asks for input, but now there is no device to open. The failure must end
    // up in startupErrors and not leave the constructor as an exception.
    rig.start({});
    EXPECT_FALSE(rig.setup().MidiOpen);
    // With an empty list there is no device name to insert, hence the two spaces in the middle.
    // The space at the end belongs to the message too.
    EXPECT_EQ(rig.k->startupErrors, std::vector<std::string>{"MIDI Input Device  not installed "});
    EXPECT_EQ(rig.k->Form3.MMledspin2.Value(), 16);  // the start went on
}

TEST(Setup, AnUnreadableSettingsFileGivesTheDefaultsAndOneMessage) {
    SetupRig rig;
    // Makes a folder at the very path of the settings file, so the path exists but cannot be read
    // as a file. That is a different case from a missing file, which gives no message.
    std::filesystem::create_directories(rig.path);
    rig.start();
    EXPECT_EQ(rig.out().NumBuffers(), 60);
    EXPECT_TRUE(rig.setup().CheckBox1.Checked);
    ASSERT_EQ(rig.k->startupErrors.size(), 1u);
    // Only the path is looked for; the rest of the wording is left open.
    EXPECT_NE(rig.k->startupErrors[0].find(rig.path), std::string::npos);
}

TEST(Setup, SaveInExternalModeStartsTheSoundWhileTheSequencerIsStopped) {
    SetupRig rig;
    rig.start();
    TForm2& s = rig.setup();
    // Index 1 is "External" and 0 is "Internal". The click reaches the step clock's flag at once,
    // before any Save.
    s.RadioButton.click(1);
    EXPECT_FALSE(rig.k->positions.RadioButton1);  // the step clock reads it
    // Clears the "disabled" box, so the Save that follows also opens the MIDI port.
    s.CheckBox1.click();
    s.MMSpeedButton1Click();
    EXPECT_TRUE(rig.out().running());
    EXPECT_FALSE(rig.k->store.SeqRunning);
    EXPECT_TRUE(rig.k->engine.streamRunning());
    EXPECT_TRUE(s.MidiOpen);

    // "Internal" while the sequencer plays: the sound stops until the sequencer is started again.
    s.RadioButton.click(0);
    s.MMSpeedButton1Click();
    rig.k->Form1.LEDButton4.click();  // Play
    EXPECT_TRUE(rig.out().running());
    // Save in "Internal" stops the stream but leaves SeqRunning as it was, so the two flags differ
    // afterwards.
    s.MMSpeedButton1Click();
    EXPECT_FALSE(rig.out().running());
    EXPECT_TRUE(rig.k->store.SeqRunning);
}

// Three limits meet here. Save hands the typed 200 to the stream and to the file as it is; the
// next start cuts the stored 200 to 120; and a typed 1000 is cut to 500 by the stream itself.
TEST(Setup, ATypedBufferCountIsStoredAsTypedAndLimitedAtTheNextStart) {
    SetupRig rig;
    rig.start();
    rig.setup().SpinEdit2.type("200");
    rig.setup().MMSpeedButton1Click();
    EXPECT_EQ(rig.out().NumBuffers(), 200);
    EXPECT_NE(readText(rig.path).find("Buffers=200\n"), std::string::npos);
    rig.start();
    EXPECT_EQ(rig.out().NumBuffers(), 120);
    EXPECT_EQ(rig.setup().SpinEdit2.Value(), 120);

    rig.setup().SpinEdit2.type("1000");
    rig.setup().MMSpeedButton1Click();
    EXPECT_EQ(rig.out().NumBuffers(), 500);  // the stream's own limit
}

TEST(Setup, CloseAppliesNothingAndALaterSaveAppliesTheEdits) {
    SetupRig rig;
    rig.start();
    TForm2& s = rig.setup();
    s.Show();
    s.CheckBox1.click();
    s.SpinEdit2.type("30");
    // This button is "Close"; MMSpeedButton1 is "Save".
    s.MMSpeedButton44Click();
    EXPECT_FALSE(s.Visible);
    EXPECT_FALSE(s.MidiOpen);
    EXPECT_EQ(rig.port->opens, 0);
    EXPECT_EQ(rig.out().NumBuffers(), 60);
    EXPECT_FALSE(std::filesystem::exists(rig.path));

    s.Show();
    // Close does not put the controls back: the cleared box and the typed 30 are still there when
    // the dialog is shown again, and the Save below applies both.
    EXPECT_FALSE(s.CheckBox1.Checked);
    s.MMSpeedButton1Click();
    EXPECT_TRUE(s.MidiOpen);
    EXPECT_EQ(rig.out().NumBuffers(), 30);
}

TEST(Setup, AnErrorDuringSaveIsThrownAndSkipsTheRestOfTheAction) {
    struct Case {
        bool refusingOutput;
        const char* message;
    };
    // Both cases fail to find the MIDI device, since "Keys A:out" is removed below. The second
    // case still reports the output's error, which shows that Save opens the sound stream before
    // the MIDI port.
    const Case cases[] = {{false, "MIDI Input Device Keys A:out not installed "},
                          {true, "WaveOutOpen: the device is busy"}};
    for (const Case& c : cases) {
        SetupRig rig;
        // Includes a comment line of the user's own, because the check at the end compares the
        // full text: a failed Save must not have rewritten the file even with equal values.
        const std::string old = "[Audio]\nBuffers=60\n; mine\n";
        rig.storeSettings(old);
        rig.refusingOutput = c.refusingOutput;
        rig.start();
        TForm2& s = rig.setup();
        s.Show();
        s.CheckBox1.click();
        s.SpinEdit2.type("90");
        rig.port->devices = {"Keys B:out"};  // the keyboard was unplugged after the list was filled
        try {
            s.MMSpeedButton1Click();
            // Reached only when Save returns normally. ADD_FAILURE records the failure without
            // throwing, so the checks below still run.
            ADD_FAILURE() << "Save succeeded";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_FALSE(s.MidiOpen);
        // The dialog stays open after an error, so the user can correct the choice and save again.
        EXPECT_TRUE(s.Visible);
        EXPECT_EQ(readText(rig.path), old);
    }
}

TEST(Setup, TheControllerTableShowsARowLimitedAndTakesItsNewNumber) {
    SetupRig rig;
    // Noise is row 3 and Cut-off is row 0. The start keeps the 500 as stored; the limit of 127
    // comes from the field that shows a row, not from reading the file.
    rig.storeSettings("[CC]\nNoise=500\nCut-off=7\n");
    rig.start();
    TForm2& s = rig.setup();
    EXPECT_EQ(s.CCTable[3], 500);
    // Choosing a row loads its number into SpinEdit3, which holds it to 127, and the limited
    // number goes back into the table. Just looking at row 3 thus changes 500 to 127.
    s.ComboBox2.choose(3);
    EXPECT_EQ(s.SpinEdit3.Value(), 127);
    EXPECT_EQ(s.CCTable[3], 127);  // the shown number is the row's number
    s.SpinEdit3.setValue(20);
    EXPECT_EQ(s.CCTable[3], 20);
    // Activating the form selects row 0 again, so the field shows Cut-off's 7. Row 3 must keep its
    // 20 through this, as the saved file confirms.
    s.FormActivate();
    EXPECT_EQ(s.ComboBox2.ItemIndex(), 0);
    EXPECT_EQ(s.SpinEdit3.Value(), 7);
    s.MMSpeedButton1Click();
    const std::string text = readText(rig.path);
    // Keys that were in the file keep their places, so Noise stays ahead of Cut-off although its
    // row is later, and the missing ones follow from Resonance on. Were that name absent, substr
    // would return the whole text and the comparison would fail.
    EXPECT_EQ(text.substr(0, text.find("Resonance")), "[CC]\nNoise=20\nCut-off=7\n");
}

TEST(Setup, PortEventsReachDoEventInOrderOnlyWhileInputIsEnabled) {
    SetupRig rig;
    rig.start();
    TForm2& s = rig.setup();
    EXPECT_FALSE(rig.port->send({0x90, 0x3C, 0x64}));  // disabled: no port
    // With nothing waiting, the handler must leave the display alone.
    s.MidiInput1MidiInput();
    EXPECT_EQ(s.Edit1(), "");

    s.CheckBox1.click();
    s.MMSpeedButton1Click();
    MidiInbox& inbox = rig.port->inbox();
    // A wait of 0 serves as a poll: false before the sends, true after them, and false again once
    // the handler has emptied the inbox in one call.
    EXPECT_FALSE(inbox.wait(0));
    rig.port->send({0x90, 0x3C, 0x64});
    rig.port->send({0x90, 0x40, 0x64});
    rig.port->send({0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7});
    EXPECT_TRUE(inbox.wait(0));
    s.MidiInput1MidiInput();
    EXPECT_FALSE(inbox.wait(0));
    // The display shows the last event handled. A system-exclusive message appears as its status
    // byte with two zeros, not with its own data bytes.
    EXPECT_EQ(s.Edit1(), "F0 00 00");
    EXPECT_EQ(rig.k->midi.HeldNotes, 2);

    // Another device: the port is reset and closed, then the new one opened at once.
    s.ComboBox1.choose(1);
    EXPECT_EQ(rig.port->openDevice, "Keys B:out");
    EXPECT_EQ(rig.port->resets, 1);
    // Checks the "disabled" box again, so this Save closes the port and later sends are refused.
    s.CheckBox1.click();
    s.MMSpeedButton1Click();
    EXPECT_FALSE(rig.port->isOpen());
    EXPECT_FALSE(rig.port->send({0x80, 0x3C, 0x00}));
}

TEST(Setup, ShowingTheDialogListsTheDevicesAgainAndKeepsTheChoice) {
    SetupRig rig;
    rig.start();
    TForm2& s = rig.setup();
    // The choice is kept by name, not by position: "Keys B:out" moves from index 1 to 2 when a
    // device is added in front of it. When the name has gone from the list, the first device is
    // taken.
    s.ComboBox1.setItemIndex(1);
    rig.port->devices = {"New keys:out", "Keys A:out", "Keys B:out"};
    s.Show();
    EXPECT_EQ(s.ComboBox1.Items.size(), 3u);
    EXPECT_EQ(s.ComboBox1.Text(), "Keys B:out");
    rig.port->devices = {"New keys:out"};
    s.Show();
    EXPECT_EQ(s.ComboBox1.Text(), "New keys:out");
}

TEST(Setup, TheSoundSystemIsChosenWhileTheStreamIsClosedAndStored) {
    SetupRig rig;
    rig.start();
    TForm2& s = rig.setup();
    std::vector<std::pair<AudioSystem, bool>> chosen;
    // Replaces the call that selects the sound system and notes whether the stream was open at
    // that moment. The comparison below demands exactly one call, made while the stream was
    // closed.
    s.SelectAudioSystem = [&](AudioSystem a) { chosen.emplace_back(a, rig.out().isOpen()); };
    EXPECT_EQ(s.AudioSystemBox.Text(), "Automatic");
    s.AudioSystemBox.choose(1);
    s.MMSpeedButton1Click();
    EXPECT_EQ(chosen, (std::vector<std::pair<AudioSystem, bool>>{{AudioSystem::Jack, false}}));
    rig.start();
    EXPECT_EQ(rig.setup().AudioSystemBox.Text(), "JACK");
}

TEST(Setup, PlayingChoicesStartAtTheModesDefaultsAndSaveUnderKeysOfTheirOwn) {
    SetupRig rig;
    rig.start();
    // Refers into the current instrument, so the restart further down needs a fresh reference.
    PlayingSetup& p = rig.setup().Playing;
    EXPECT_EQ(p.ChannelBox.Text(), "1");
    EXPECT_EQ(p.BendRangeField.Value(), 0);
    EXPECT_EQ(p.VelocityVolumeField.Value(), 0);
    EXPECT_EQ(p.VelocityFilterField.Value(), 0);
    EXPECT_EQ(p.TuningBox.Text(), "Korvane table");
    EXPECT_EQ(p.A4Text, "440");
    EXPECT_EQ(rig.k->midi.options().channel, 1);
    // Live mode's defaults, from the same (empty) settings.
    PlayingSetup live;
    live.load(IniFile{}, true);
    EXPECT_EQ(live.ChannelBox.Text(), "Omni");
    EXPECT_EQ(live.BendRangeField.Value(), 2);

    // Entry 0 is "Omni", which the file stores as the word omni and the options hold as kOmni.
    p.ChannelBox.choose(0);
    p.BendRangeField.type("12");
    p.VelocityVolumeField.type("40");
    p.VelocityFilterField.type("60");
    p.TuningBox.choose(1);
    p.A4Text = "415.3";
    rig.setup().MMSpeedButton1Click();
    const std::string saved = readText(rig.path);
    for (const char* line : {"[Playing]", "Channel=omni", "BendRange=12", "VelocityVolume=40",
                             "VelocityFilter=60", "[Tuning]", "Kind=equal", "A4=415.3"})
        EXPECT_NE(saved.find(line), std::string::npos) << line << " in\n" << saved;
    EXPECT_EQ(rig.k->midi.options().channel, PlayingOptions::kOmni);
    EXPECT_EQ(rig.k->midi.options().bendRange, 12);
    // The note table is indexed by MIDI key plus 12, so key 69, the A that A4 tunes, is entry 81.
    EXPECT_EQ(rig.k->notes.entry(69 + 12), 415.3);  // applied at once

    // The next start reads them all back.
    rig.start();
    PlayingSetup& again = rig.setup().Playing;
    EXPECT_EQ(again.ChannelBox.Text(), "Omni");
    EXPECT_EQ(again.BendRangeField.Value(), 12);
    EXPECT_EQ(again.VelocityVolumeField.Value(), 40);
    EXPECT_EQ(again.VelocityFilterField.Value(), 60);
    EXPECT_EQ(again.TuningBox.Text(), "Equal temperament");
    EXPECT_EQ(rig.k->notes.entry(69 + 12), 415.3);
    EXPECT_EQ(rig.k->midi.options().velocityFilter, 60);
    // Slider 1 is key 50: 50 / 12 - 1 is octave 3 and the remainder 2 is D. With the Korvane table
    // the same slider is labelled C3.
    EXPECT_EQ(rig.k->Form3.NoteNames[0], "D3");  // the sequencer's labels follow the tuning
}

TEST(Setup, AScalaTuningIsKeptAndOneThatCannotBeUsedIsReportedAndChangesNothing) {
    const std::string scales = KORVANE_SCALES_DIR;
    SetupRig rig;
    rig.storeSettings("[Tuning]\nKind=scala\nScale=" + scales + "/major.scl\nKeyboardMapping=" + scales +
                      "/whitekeys.kbm\n");
    rig.start();
    EXPECT_TRUE(rig.k->startupErrors.empty());
    EXPECT_EQ(rig.setup().Playing.TuningBox.Text(), "Scala file");
    // Key 64 is the third white key from middle C, degree 2 of the major scale, with ratio 5/4:
    // about 327.03 Hz. Key 61 is a black key, which the mapping leaves out, so it is silent.
    EXPECT_NEAR(static_cast<double>(rig.k->notes.entry(64 + 12)), 261.6255653006 * 5 / 4, 1e-9);
    EXPECT_FALSE(rig.k->notes.sounds(61 + 12));
    EXPECT_EQ(rig.k->Form3.NoteNames[10], "0.4");  // slider 11 is key 60
    EXPECT_EQ(rig.k->Form3.NoteNames[11], "--");

    // A scale that cannot be read: "Save" says so and changes nothing, the file included.
    PlayingSetup& p = rig.setup().Playing;
    const std::string before = readText(rig.path);
    p.ScaleText = scales + "/missing.scl";
    // A valid edit made along with the bad one. The bend range must still be 0 afterwards, so Save
    // has to try the tuning before it applies any playing option.
    p.BendRangeField.type("5");
    EXPECT_THROW(
        {
            try {
                rig.setup().MMSpeedButton1Click();
            } catch (const std::runtime_error& e) {
                // Checks the text and then throws again, because EXPECT_THROW sees only what
                // leaves the block.
                EXPECT_EQ(std::string(e.what()), "cannot open " + scales + "/missing.scl");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(readText(rig.path), before);
    EXPECT_EQ(rig.k->midi.options().bendRange, 0);
    // Key 61 is still silent, so the Scala tuning loaded at start-up is the one in use.
    EXPECT_FALSE(rig.k->notes.sounds(61 + 12));
    // An A4 out of range, for equal temperament.
    p.TuningBox.choose(1);
    p.A4Text = "1000";
    EXPECT_THROW(rig.setup().MMSpeedButton1Click(), std::runtime_error);

    // A stored scale that has gone: the Korvane table, and one message at start-up.
    rig.storeSettings("[Tuning]\nKind=scala\nScale=" + scales + "/gone.scl\n");
    rig.start();
    ASSERT_EQ(rig.k->startupErrors.size(), 1u);
    EXPECT_EQ(rig.k->startupErrors[0], "cannot open " + scales + "/gone.scl");
    // Entry 81 is key 69, which the Korvane table plays at 220 Hz, an octave below the usual 440.
    // This tells the fallback from equal temperament.
    EXPECT_EQ(rig.k->notes.entry(81), 220.0L);
    EXPECT_EQ(rig.k->Form3.NoteNames[0], "C3");
}

// Not every value goes to its nearest limit. Channel 99 falls back to channel 1, while a bend
// range of 400 becomes 24, a velocity volume of -3 becomes 0 and a velocity filter of 1000 becomes
// 100. An unknown tuning kind gives the Korvane table.
TEST(Setup, StoredPlayingValuesOutOfRangeAreHeldToIt) {
    SetupRig rig;
    rig.storeSettings(
        "[Playing]\nChannel=99\nBendRange=400\nVelocityVolume=-3\nVelocityFilter=1000\n"
        "[Tuning]\nKind=nonsense\nA4=x\n");
    rig.start();
    const PlayingOptions o = rig.k->midi.options();
    EXPECT_EQ(o.channel, 1);
    EXPECT_EQ(o.bendRange, 24);
    EXPECT_EQ(o.velocityVolume, 0);
    EXPECT_EQ(o.velocityFilter, 100);
    EXPECT_EQ(rig.setup().Playing.TuningBox.Text(), "Korvane table");
    EXPECT_TRUE(rig.k->startupErrors.empty());  // the table needs no A4
}
