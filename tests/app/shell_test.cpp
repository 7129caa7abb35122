// The start-up window's order and the main window's commands, headless over the whole instrument.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Instrument.h"
#include "audio/OfflineOutput.h"
#include "audio/WaveOut.h"
#include "engine/Envelope.h"
#include "forms/MainCommands.h"
#include "forms/StartupWindow.h"
#include "tests/TestFiles.h"
#include "tests/files/ScriptedDialog.h"

namespace korvane {
namespace {

using testing::ScriptedDialog;
using testing::TempDir;

// All callbacks write to one log, so comparing it checks the order of painting, creating and
// showing as well as the calls themselves.
TEST(TForm6Test, TheTimerCreatesTheWindowsOnceAfterPaintingThenEnablesOk) {
    TForm6 splash;
    std::vector<std::string> log;
    splash.ProcessMessages = [&] { log.push_back("paint"); };
    splash.CreateForms = [&] {
        // Checked inside the callback because OK must still be disabled while the windows are
        // being created; a click then would show a Form1 that may not exist yet.
        EXPECT_FALSE(splash.Button1Enabled);
        log.push_back("create");
    };
    splash.ShowForm1 = [&] { log.push_back("show Form1"); };
    splash.Show();
    splash.Button1Click();  // not yet usable
    EXPECT_TRUE(log.empty());
    splash.Timer1Timer();
    splash.Timer1Timer();  // it ran once and disabled itself
    EXPECT_EQ(log, (std::vector<std::string>{"paint", "create"}));
    EXPECT_TRUE(splash.Button1Enabled);
    EXPECT_TRUE(splash.Visible);
    splash.Button1Click();
    // The click adds two entries after "paint" and "create": "show Form1" at index 2, then another
    // "paint", so messages are processed once more after Form1 is shown.
    EXPECT_EQ(log.back(), "paint");
    EXPECT_EQ(log[2], "show Form1");
    EXPECT_FALSE(splash.Visible);

    // The same window serves as the about box, this time without its initialising text.
    splash.showAsAbout();
    EXPECT_TRUE(splash.Visible);
    EXPECT_FALSE(splash.InitialisingVisible);
    int closes = 0;
    splash.OnClose = [&] { ++closes; };
    splash.Close();
    // Closing a window that is already hidden does not call OnClose again.
    splash.Close();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(splash.Visible);
}

TEST(HelpFileTest, IsTheExecutablesFolderAndKorvaneHlp) {
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin/korvane", "/usr/bin/Korvane.HLP"},
        {"/korvane", "/Korvane.HLP"},
        {"korvane", "Korvane.HLP"},
        {"", "Korvane.HLP"},
        {"/a/b.c/prog", "/a/b.c/Korvane.HLP"},
    };
    // The folder is everything up to the last slash, and the program's own name is dropped.
    // Without a slash the result is the bare file name, and the dot in "/a/b.c/prog" is not taken
    // for an extension.
    for (const auto& [exe, help] : cases) EXPECT_EQ(helpFilePath(exe), help) << exe;
}

TEST(DialogFolderTest, StartsInTheProgramsFolderOnlyWhenItCanBeWritten) {
    TempDir dir;
    EXPECT_EQ(writableStartFolder(dir.dir), dir.dir);
    const char* home = std::getenv("HOME");
    // Stops here if HOME is unset, since the comparisons below would otherwise read a null string.
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(writableStartFolder(dir.path("missing")), home);
    EXPECT_EQ(writableStartFolder(""), home);
}

// An output stream whose device has missed some buffers.
class LateOutput : public OfflineOutput {
public:
    using OfflineOutput::OfflineOutput;
    uint64_t lateBuffers() const override { return late; }
    // Hands the text over and leaves an empty string behind, so a second call returns nothing new.
    std::string notice() override { return std::exchange(note, std::string()); }
    bool deviceLost() const override { return lost; }
    uint64_t late = 0;
    std::string note;
    bool lost = false;
};

// The main window's commands over a whole instrument, with the other windows replaced by log
// entries. Members are destroyed in reverse order, so commands goes before the instrument whose
// forms it was given, and the instrument before the dialog and folder. The lambdas capture this,
// so a Shell has to stay where it was built.
struct Shell {
    ScriptedDialog dialog;
    TempDir dir;
    LateOutput* output = nullptr;
    std::unique_ptr<Instrument> k;
    std::unique_ptr<MainCommands> commands;
    std::vector<std::string> log, told;

    Shell() {
        Instrument::Environment env;
        env.dialogFolder = dir.dir;
        k = std::make_unique<Instrument>(
            [this](Engine& e) {
                auto o = std::make_unique<LateOutput>(e);
                // The instrument takes ownership on return; this plain pointer lets a test set the
                // stream's state and is valid as long as k lives.
                output = o.get();
                return o;
            },
            dialog, std::move(env));
        commands = std::make_unique<MainCommands>(k->Form1, k->Form3, k->Form5, *k->output);
        commands->CloseForm6 = [this] { log.push_back("close Form6"); };
        commands->HideForm6 = [this] { log.push_back("hide Form6"); };
        commands->AboutForm6 = [this] { log.push_back("about"); };
        commands->ShowForm2 = [this] { log.push_back("Form2"); };
        commands->ShowForm4 = [this] { log.push_back("Form4"); };
        commands->ShowHelp = [this](const std::string& p) { log.push_back("help " + p); };
        // Messages to the user go to their own list, so a test can count them apart from the
        // window calls.
        commands->Tell = [this](const std::string& m) { told.push_back(m); };
    }
};

TEST(MainCommandsTest, TheTestNotePlays440HzAndAnyReleaseEndsIt) {
    Shell s;
    Engine& e = s.k->engine;
    s.commands->ScrewPanel10MouseDown();
    EXPECT_EQ(e.Osc1Freq, 440.0L);
    EXPECT_EQ(e.Osc2Freq, 440.0L);
    EXPECT_EQ(e.VolEnvStage, kAttack);
    s.commands->ScrewPanel10MouseUp();
    EXPECT_EQ(e.VolEnvStage, kRelease);
    // Starts the note again, because the envelope is already in release and the key-up check would
    // otherwise pass without doing anything.
    s.commands->ScrewPanel10MouseDown();
    s.commands->Button1KeyUp();
    EXPECT_EQ(e.VolEnvStage, kRelease);
}

// After the sound server went away, one press of Play plays: the notice stops the playing.
TEST(MainCommandsTest, AfterTheDeviceIsLostOnePressOfPlayPlays) {
    Shell s;
    s.k->Form1.LEDButton4.click();
    ASSERT_TRUE(s.output->running());
    s.output->lost = true;
    s.output->note = WaveOut::kLostNotice;
    // One tick tells the notice and stops playing, leaving the stream, the store and both Play
    // switches off. A switch left on would make the next click turn it off, and playing would take
    // two presses.
    s.commands->dspTimer1Timer();
    EXPECT_EQ(s.told, std::vector<std::string>{WaveOut::kLostNotice});
    EXPECT_FALSE(s.output->running());
    EXPECT_FALSE(s.k->store.SeqRunning);
    EXPECT_FALSE(s.k->Form1.LEDButton4.StateOn());
    EXPECT_FALSE(s.k->Form3.LEDButton20.StateOn());
    s.output->lost = false;  // Start connects afresh
    // Compared with the count so far, as the first Play has already started the stream.
    const int starts = s.output->starts;
    s.k->Form1.LEDButton4.click();
    EXPECT_TRUE(s.output->running());
    EXPECT_EQ(s.output->starts, starts + 1);
    EXPECT_TRUE(s.k->store.SeqRunning);
    EXPECT_TRUE(s.k->Form1.LEDButton4.StateOn());
    EXPECT_TRUE(s.k->Form3.LEDButton20.StateOn());
    // Other notices stop nothing.
    s.output->note = WaveOut::kSilentNotice;
    s.commands->dspTimer1Timer();
    EXPECT_TRUE(s.output->running());
}

TEST(MainCommandsTest, ClosingStopsTheSequencerThenEndsExitOnlyEnds) {
    Shell s;
    s.k->Form1.LEDButton4.click();
    ASSERT_TRUE(s.output->running());
    s.commands->Exit1Click();
    EXPECT_EQ(s.log, (std::vector<std::string>{"close Form6"}));
    EXPECT_TRUE(s.output->running());  // Exit leaves the output to the window's destruction
    s.commands->FormClose();
    EXPECT_FALSE(s.output->running());
    EXPECT_FALSE(s.k->store.SeqRunning);
    EXPECT_EQ(s.log.back(), "close Form6");
    // Plays again so that FormDestroy meets a running stream, which it has to stop and also close.
    s.k->Form1.LEDButton4.click();
    s.commands->FormDestroy();
    EXPECT_FALSE(s.output->running());
    EXPECT_FALSE(s.output->isOpen());
}

TEST(MainCommandsTest, MenuItemsReachTheirWindows) {
    Shell s;
    s.commands->Recordtowav1Click();
    s.commands->Options1Click();
    s.commands->About1Click();
    s.commands->FormShow();
    EXPECT_EQ(s.log, (std::vector<std::string>{"Form4", "Form2", "about", "hide Form6"}));
}

TEST(MainCommandsTest, HelpOpensTheFileBesideTheProgramOrSaysItIsMissing) {
    Shell s;
    // Points the help lookup at the temporary folder, where the file is missing at first.
    s.commands->ExecutablePath = [&] { return s.dir.path("korvane"); };
    s.commands->Help2Click();
    ASSERT_EQ(s.told.size(), 1u);
    EXPECT_EQ(s.told[0], "Cannot find the help file " + s.dir.path("Korvane.HLP") + ".");
    testing::writeText(s.dir.path("Korvane.HLP"), "<html></html>");
    // The file is looked for at every click, so it is found now without a new Shell. The log holds
    // one entry because the first click opened nothing.
    s.commands->Help2Click();
    EXPECT_EQ(s.log, (std::vector<std::string>{"help " + s.dir.path("Korvane.HLP")}));
}

TEST(MainCommandsTest, AFailedSaveOrAnEmptyLoadIsToldACancelIsNot) {
    Shell s;
    // No file name stands for a cancelled dialog. Of the items used in this test, those ending in
    // 2 save and those ending in 1 load.
    s.dialog.next = std::nullopt;
    s.commands->Patchkvp2Click();
    s.commands->Bothkvb1Click();
    EXPECT_TRUE(s.told.empty());

    // Files cannot be created in /proc even by root, so the save fails whatever rights the test
    // runs with.
    s.dialog.next = "/proc/korvane-cannot-be-here.kvp";
    s.commands->Patchkvp2Click();
    ASSERT_EQ(s.told.size(), 1u);
    EXPECT_EQ(s.told[0], "Could not write /proc/korvane-cannot-be-here.kvp.\nNothing was saved.");

    s.dialog.next = s.dir.path("missing.kvs");
    s.commands->Sequencekvs1Click();
    ASSERT_EQ(s.told.size(), 2u);
    EXPECT_EQ(s.told[1], "Could not read " + s.dir.path("missing.kvs") + ".\nNothing was loaded.");

    s.dialog.next = s.dir.path("good.kvb");
    // Saves first so that the load below has a file to read. Both succeed, so the count of
    // messages stays at 2, and the label shows the file name in capitals.
    s.commands->Bothkvb2Click();
    s.commands->Bothkvb1Click();
    EXPECT_EQ(s.told.size(), 2u);
    EXPECT_EQ(s.k->Form1.MMLEDLABEL1.Caption(), "LOAD STATE : GOOD.KVB");
}

TEST(MainCommandsTest, TheStatusBarAddsLateBuffersOnlyWhenThereAreAny) {
    Shell s;
    s.commands->dspTimer1Timer();
    EXPECT_EQ(s.k->Form1.StatusBar1.SimpleText, "DSP Usage : 0%");
    s.output->late = 3;
    s.commands->dspTimer1Timer();
    EXPECT_EQ(s.k->Form1.StatusBar1.SimpleText, "DSP Usage : 0%    Late buffers : 3");
    // Late buffers appear in the status bar alone and raise no message.
    EXPECT_TRUE(s.told.empty());
}

TEST(MainCommandsTest, TheStreamsNoticeIsToldOnce) {
    Shell s;
    s.output->note = "No sound device could be opened: the output is silent";
    s.commands->dspTimer1Timer();
    // The first tick emptied the notice, so this one finds an empty text and must not tell it.
    s.commands->dspTimer1Timer();
    EXPECT_EQ(s.told, (std::vector<std::string>{"No sound device could be opened: the output is silent"}));
}

}  // namespace
}  // namespace korvane
