// Where the desktop program's dialogs start, what the recording dialog proposes, and what is kept
// of the windows between runs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "files/DesktopMemory.h"
#include "files/StartFolders.h"
#include "tests/TestFiles.h"

namespace korvane {
namespace {

using testing::TempDir;
using testing::writeText;
namespace fs = std::filesystem;

// Sets (or, with nullptr, removes) an environment variable for one test.
class EnvVar {
public:
    // Copies the old value, since setenv may invalidate the pointer getenv returned. The flag
    // keeps a variable that was unset apart from one that was set to an empty string.
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    // Puts the old value back when the scope ends, so one test's HOME does not reach the next.
    ~EnvVar() {
        if (had_) ::setenv(name_, old_.c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Just the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::string old_;
    bool had_ = false;
};

TEST(StartFolders, TheLoadDialogStartsWhereTheUserWasElseInTheFactorySoundsElseAtHome) {
    TempDir t;
    fs::create_directories(t.path("home"));
    fs::create_directories(t.path("last"));
    fs::create_directories(t.path("presets"));
    writeText(t.path("a-file"), "x");
    EnvVar home("HOME", t.path("home").c_str());
    struct Case {
        std::string last, presets, load, save;
    };
    // Columns are the last folder, the factory sounds, and the expected load and save folders.
    // Saving skips the factory sounds: with last empty and presets present, load gives presets but
    // save gives home.
    const Case cases[] = {
        {t.path("last"), t.path("presets"), t.path("last"), t.path("last")},
        {"", t.path("presets"), t.path("presets"), t.path("home")},
        {t.path("gone"), t.path("presets"), t.path("presets"), t.path("home")},  // removed since
        {t.path("a-file"), t.path("presets"), t.path("presets"), t.path("home")},  // not a folder
        {t.path("gone"), "", t.path("home"), t.path("home")},  // no factory sounds installed
        {"", t.path("gone"), t.path("home"), t.path("home")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(loadStartFolder(c.last, c.presets), c.load) << c.last << " | " << c.presets;
        EXPECT_EQ(saveStartFolder(c.last), c.save) << c.last;
    }
}

TEST(StartFolders, TheFolderUsedLastComesFromTheSettingsFile) {
    TempDir t;
    fs::create_directories(t.path("home"));
    fs::create_directories(t.path("sounds"));
    fs::create_directories(t.path("presets"));
    EnvVar home("HOME", t.path("home").c_str());
    writeText(t.path("Korvane3.INI"), "[Audio]\nBuffers=8\n[Desktop]\nLastFolder=" + t.path("sounds") + "\n");
    DialogStartFolders f = dialogStartFolders(t.path("Korvane3.INI"), t.path("presets"));
    EXPECT_EQ(f.load, t.path("sounds"));
    EXPECT_EQ(f.save, t.path("sounds"));
    // None of the three yields a last folder, so loading falls back to the factory sounds and
    // saving to HOME.
    for (const std::string& settings : {t.path("none.INI"), std::string(), t.dir}) {  // missing, none, a folder
        f = dialogStartFolders(settings, t.path("presets"));
        EXPECT_EQ(f.load, t.path("presets")) << settings;
        EXPECT_EQ(f.save, t.path("home")) << settings;
    }
}

TEST(StartFolders, TheMusicFolderComesFromTheEnvironmentThenUserDirsThenHome) {
    TempDir t;
    fs::create_directories(t.path("home/Music"));
    fs::create_directories(t.path("home/Klänge"));
    fs::create_directories(t.path("config"));
    fs::create_directories(t.path("elsewhere"));
    EnvVar home("HOME", t.path("home").c_str());
    // Points the lookup of user-dirs.dirs at the temporary folder; otherwise the settings of
    // whoever runs the test would decide the result.
    EnvVar config("XDG_CONFIG_HOME", t.path("config").c_str());
    {
        EnvVar music("XDG_MUSIC_DIR", t.path("elsewhere").c_str());
        EXPECT_EQ(musicFolder(), t.path("elsewhere"));
    }
    // Leaving the block restored whatever the machine had set, so the variable is removed here to
    // let the lookup reach user-dirs.dirs.
    EnvVar music("XDG_MUSIC_DIR", nullptr);
    // home/Music exists, yet the fallback is the home folder itself.
    EXPECT_EQ(musicFolder(), t.path("home")) << "no user-dirs.dirs";
    writeText(t.path("config/user-dirs.dirs"), "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                               "XDG_MUSIC_DIR=\"$HOME/Klänge\"\n");
    EXPECT_EQ(musicFolder(), t.path("home/Klänge"));
    writeText(t.path("config/user-dirs.dirs"), "XDG_MUSIC_DIR=\"" + t.path("elsewhere") + "\"\n");
    EXPECT_EQ(musicFolder(), t.path("elsewhere"));
    // A missing folder, a value without quotes, a relative path and an unclosed quote. The second
    // and fourth name home/Music, which exists, so they are turned down for their form alone.
    for (const char* bad : {"XDG_MUSIC_DIR=\"$HOME/Missing\"\n", "XDG_MUSIC_DIR=$HOME/Music\n",
                            "XDG_MUSIC_DIR=\"relative\"\n", "XDG_MUSIC_DIR=\"$HOME/Music\n"}) {
        writeText(t.path("config/user-dirs.dirs"), bad);
        EXPECT_EQ(musicFolder(), t.path("home")) << bad;
    }
}

TEST(StartFolders, ATakeIsProposedBesideEarlierOnesWithTheDateAndTimeNeverOverThem) {
    TempDir t;
    // The expected names are in UTC; tzset makes the C library take up the changed TZ before a
    // time is converted.
    EnvVar tz("TZ", "UTC");
    ::tzset();
    const std::time_t when = 1798896307;  // 2027-01-02 13:25:07 UTC
    // Three names come up in turn as each one is taken: the plain one, the one with date and time,
    // then the dated one with a 2 added.
    EXPECT_EQ(recordingStartPath(t.dir, when), t.path("dravik.wav"));
    writeText(t.path("dravik.wav"), "an earlier take");
    EXPECT_EQ(recordingStartPath(t.dir, when), t.path("dravik 2027-01-02 13-25-07.wav"));
    writeText(t.path("dravik 2027-01-02 13-25-07.wav"), "another");
    EXPECT_EQ(recordingStartPath(t.dir, when), t.path("dravik 2027-01-02 13-25-07 2.wav"));
    // A dangling link of that name is a file too: recording through it would create its target.
    TempDir u;
    // nowhere.wav is not created, so a check that follows links would call the name free; the link
    // itself has to count.
    fs::create_symlink(u.path("nowhere.wav"), u.path("dravik.wav"));
    EXPECT_EQ(recordingStartPath(u.dir, when), u.path("dravik 2027-01-02 13-25-07.wav"));
    EXPECT_EQ(recordingStartPath(u.dir + "/", when).find("//"), std::string::npos);
}

TEST(DesktopMemory, PlacesSizesAndTheLastFolderComeBackAndBadValuesAreDropped) {
    DesktopMemory m;
    // A negative position must survive the round trip, unlike a negative size, which is dropped
    // below.
    m.panel = {true, 40, -20, 0, 0};
    m.sequencer = {true, 300, 500, 800, 400};
    m.lastFolder = "/home/someone/Sounds/Bässe";
    IniFile ini;
    ini.WriteInteger("Audio", "Buffers", 8);
    m.write(ini);
    const DesktopMemory back = DesktopMemory::read(ini);
    EXPECT_TRUE(back.panel.known);
    EXPECT_EQ(back.panel.left, 40);
    EXPECT_EQ(back.panel.top, -20);
    EXPECT_EQ(back.sequencer.width, 800);
    EXPECT_EQ(back.sequencer.height, 400);
    EXPECT_EQ(back.lastFolder, m.lastFolder);
    EXPECT_EQ(ini.ReadInteger("Audio", "Buffers", 0), 8) << "the other sections stay";

    struct Case {
        const char* text;
        bool panelKnown, sequencerKnown;
        int sequencerWidth;
    };
    // A place counts only when left and top are both usable numbers. The size is judged apart: a
    // width of -5 reads back as 0 while the sequencer's place stays known.
    const Case cases[] = {
        {"", false, false, 0},
        {"[Desktop]\nPanelLeft=10\n", false, false, 0},  // half a place
        {"[Desktop]\nPanelLeft=ten\nPanelTop=3\n", false, false, 0},
        {"[Desktop]\nPanelLeft=99999999\nPanelTop=3\n", false, false, 0},
        {"[Desktop]\nSequencerLeft=1\nSequencerTop=2\nSequencerWidth=-5\nSequencerHeight=300\n", false, true, 0},
        {"[Desktop]\nSequencerLeft=1\nSequencerTop=2\nSequencerWidth=700\nSequencerHeight=300\n", false, true, 700},
    };
    for (const Case& c : cases) {
        const DesktopMemory r = DesktopMemory::read(IniFile::parse(c.text));
        EXPECT_EQ(r.panel.known, c.panelKnown) << c.text;
        EXPECT_EQ(r.sequencer.known, c.sequencerKnown) << c.text;
        EXPECT_EQ(r.sequencer.width, c.sequencerWidth) << c.text;
    }

    // A folder whose name holds a line break is not written: it would break the file's lines.
    DesktopMemory odd;
    // Written as it is, the text after the break would stand as a PanelLeft entry of its own. The
    // whole value is left out, not cut at the break, so it reads back empty.
    odd.lastFolder = "/tmp/a\nPanelLeft=5";
    IniFile out;
    odd.write(out);
    EXPECT_FALSE(DesktopMemory::read(out).panel.known);
    EXPECT_EQ(DesktopMemory::read(out).lastFolder, "");
}

}  // namespace
}  // namespace korvane
