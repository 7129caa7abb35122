// The settings file: reading without regard to case, values that are not numbers, writes in place
// that leave every other line alone, and saves that never leave a half-written or lost file.
#include "files/Settings.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "files/IniFile.h"
#include "tests/TestFiles.h"
#include "tests/support/WithoutRootOverride.h"

using namespace korvane;
using korvane::testing::TempDir;
using korvane::testing::readText;
using korvane::testing::writeText;

namespace {

// Sorted because a directory iterator gives no fixed order.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(IniFile, ReadsWithoutRegardToCaseAndGivesTheDefaultForWhatIsNotANumber) {
    // The commented-out Buffers line comes first but must not count. The line after it has leading
    // spaces, mixed case, spaces around the sign and a CR at its end, and still has to read as 90.
    const IniFile ini = IniFile::parse(
        "top=1\n"
        "[AUDIO]\n"
        "; Buffers=7\n"
        "  bUFFERS = 90  \r\n"
        "buffers=91\n"
        "[Numbers]\n"
        "plain=42\nneg=-5\nplus=+7\nblank=\nword=many\ntrailing=12abc\nhex=0x10\nsigns=+-3\n"
        "huge=99999999999\nmax=2147483647\nspaces=4 2\n"
        "[audio]\n"
        "Later=1\n");
    EXPECT_EQ(ini.ReadInteger("Audio", "Buffers", 60), 90);  // the first of a name counts
    EXPECT_EQ(ini.ReadInteger("audio", "later", -1), -1);    // and only the first section of a name
    EXPECT_EQ(ini.ReadInteger("Audio", "top", -1), -1);      // keys before any section belong to none
    EXPECT_EQ(ini.ReadInteger("Midi", "Buffers", 60), 60);

    // The value each key should give, with -1 as the default that shows a rejected text.
    struct Case {
        const char* key;
        int32_t value;
    };
    // The whole text must be one decimal number with at most one sign: 12abc, 0x10, +-3 and "4 2"
    // all fail. 2147483647 is the largest value that fits, and 99999999999 gives the default
    // instead of being cut down.
    const Case cases[] = {{"plain", 42}, {"neg", -5},        {"plus", 7},    {"blank", -1},
                          {"word", -1},  {"trailing", -1},   {"hex", -1},    {"signs", -1},
                          {"huge", -1},  {"max", INT32_MAX}, {"spaces", -1}, {"missing", -1}};
    for (const Case& c : cases) EXPECT_EQ(ini.ReadInteger("numbers", c.key, -1), c.value) << c.key;
    // Any number but 0 is true, so -5 is. A text that is no number gives the default, as "yes"
    // does below.
    EXPECT_TRUE(ini.ReadBool("Numbers", "neg", false));
    EXPECT_FALSE(IniFile::parse("[m]\nd=0\n").ReadBool("M", "D", true));
    EXPECT_TRUE(IniFile::parse("[m]\nd=yes\n").ReadBool("M", "D", true));
}

TEST(IniFile, WritesInPlaceAndLeavesEveryOtherLineAsItWas) {
    IniFile ini = IniFile::parse(
        "; Korvane settings\n"
        "[audio]\n"
        "BUFFERS = 60 ; kept\n"
        "Mine=x\n"
        "\n"
        "; about the next one\n"
        "[Other]\n"
        "Unknown=keep me\n");
    // The key keeps its spelling and the spaces around the sign, but everything after them is
    // replaced, including the remark at the end of the line.
    ini.WriteInteger("Audio", "Buffers", 200);
    // A new key goes after the section's last filled line, ahead of the blank line and the comment
    // that belongs to the next section.
    ini.WriteInteger("Audio", "New", 3);
    // The section does not exist yet, so it is added at the end after a blank line, with false
    // written as 0.
    ini.WriteBool("Midi", "Disabled", false);
    EXPECT_EQ(ini.text(),
              "; Korvane settings\n"
              "[audio]\n"
              "BUFFERS = 200\n"
              "Mine=x\n"
              "New=3\n"
              "\n"
              "; about the next one\n"
              "[Other]\n"
              "Unknown=keep me\n"
              "\n"
              "[Midi]\n"
              "Disabled=0\n");

    // A file of CR LF lines, not ended by a newline, stays in its own form.
    IniFile dos = IniFile::parse("[CC]\r\nVolume=71\r\nNoise=3");
    dos.WriteInteger("cc", "noise", 9);
    // Noise was the last line and had no line end, so it must be given one before Accent can
    // follow. Both use CR LF, as the lines before them do.
    dos.WriteInteger("CC", "Accent", 10);
    EXPECT_EQ(dos.text(), "[CC]\r\nVolume=71\r\nNoise=9\r\nAccent=10\r\n");
}

TEST(IniFile, AFileThatCannotBeReadIsAnErrorNamingIt) {
    TempDir tmp;
    // A missing file is no error and reads as empty text, which is what a first start needs.
    EXPECT_EQ(IniFile::load(tmp.path("missing.ini")).text(), "");
    const std::string folder = tmp.path("Korvane3.INI");
    std::filesystem::create_directory(folder);
    try {
        IniFile::load(folder);
        // Reached only if the load did not throw; it then ends the test as failed.
        FAIL() << "a folder read as a file";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), folder + ": is a folder, not a file");
    }
    const std::string big = tmp.path("big.ini");
    // One byte over the limit is enough to be refused. The content is a single comment line, so
    // only its size can be the reason.
    writeText(big, std::string(IniFile::kMaxBytes + 1, ';'));
    EXPECT_THROW(IniFile::load(big), std::runtime_error);
    const std::string fifo = tmp.path("fifo.ini");
    // Opening a pipe for reading normally blocks until a writer comes, and there is none here, so
    // a plain open would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(IniFile::load(fifo), std::runtime_error);  // refused, not waited on
}

TEST(IniFile, AFailedSaveLeavesTheOldFileAndNoTemporaryFile) {
    TempDir tmp;
    const std::string dir = tmp.path("conf");
    std::filesystem::create_directory(dir);
    const std::string path = dir + "/Korvane3.INI";
    const std::string old = "[Audio]\nBuffers=60\n; mine\n";
    writeText(path, old);
    IniFile changed = IniFile::load(path);
    // The change is in memory only, so each failed save below can be compared with the old text on
    // disk.
    changed.WriteInteger("Audio", "Buffers", 200);

    // A folder that cannot be written.
    ::chmod(dir.c_str(), 0500);
    // Root may write despite the folder's mode, so the save has to run without that privilege or
    // it would succeed.
    test::withoutRootOverride([&] { EXPECT_THROW(changed.save(path), std::runtime_error); });
    ::chmod(dir.c_str(), 0700);
    EXPECT_EQ(readText(path), old);
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"Korvane3.INI"});

    // A disk that fills up during the write.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit was{};
    ::getrlimit(RLIMIT_FSIZE, &was);
    rlimit tiny = was;
    // Four bytes is less than the text to be written, so the write breaks off part way. Only the
    // soft limit is lowered, which lets the process raise it again afterwards.
    tiny.rlim_cur = 4;
    ::setrlimit(RLIMIT_FSIZE, &tiny);
    EXPECT_THROW(changed.save(path), std::runtime_error);
    ::setrlimit(RLIMIT_FSIZE, &was);
    EXPECT_EQ(readText(path), old);
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"Korvane3.INI"});

    // With the limits gone the same object saves its change, so the failed attempts have not lost
    // it.
    changed.save(path);
    EXPECT_EQ(readText(path), "[Audio]\nBuffers=200\n; mine\n");
}

TEST(IniFile, SavingThroughALinkReplacesTheFileItNamesAndKeepsItsMode) {
    TempDir tmp;
    const std::string real = tmp.path("real.ini");
    const std::string link = tmp.path("Korvane3.INI");
    writeText(real, "[Audio]\nBuffers=60\n");
    ::chmod(real.c_str(), 0640);
    std::filesystem::create_symlink(real, link);
    IniFile ini = IniFile::load(link);
    ini.WriteInteger("Audio", "Buffers", 30);
    ini.save(link);
    // Replacing the link's own name would have left a plain file here and the old text in the real
    // one.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readText(real), "[Audio]\nBuffers=30\n");
    struct stat st {};
    ::stat(real.c_str(), &st);
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(Settings, LivesInTheUsersConfigurationFolder) {
    // The values are copied into strings because setenv may invalidate what getenv returned. The
    // pointer itself is used later only to tell whether the variable was set.
    const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
    const std::string xdg = savedXdg ? savedXdg : "";
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", "/home/someone", 1);
    ::setenv("XDG_CONFIG_HOME", "/xdg/conf", 1);
    // An absolute XDG_CONFIG_HOME takes precedence over HOME. A relative one is passed over, as
    // the XDG base directory rules ask, and the path falls back to .config under HOME.
    EXPECT_EQ(Settings::defaultPath(), "/xdg/conf/Korvane/Korvane3.INI");
    ::setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
    EXPECT_EQ(Settings::defaultPath(), "/home/someone/.config/Korvane/Korvane3.INI");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(Settings::defaultPath(), "/home/someone/.config/Korvane/Korvane3.INI");
    if (savedXdg) ::setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    ::setenv("HOME", home.c_str(), 1);
}

TEST(Settings, AnUnreadableFileGivesTheDefaultsAndOneMessageAndIsNotReplaced) {
    TempDir tmp;
    const std::string path = tmp.path("Korvane/Korvane3.INI");
    std::filesystem::create_directories(path);  // a folder of the file's name
    Settings settings(path);
    std::vector<std::string> messages;
    // Set before the first read, since that is when the problem is reported.
    settings.onProblem = [&](const std::string& m) { messages.push_back(m); };
    EXPECT_EQ(settings.read().ReadInteger("Audio", "Buffers", 60), 60);
    // The second read gives the default again but must not add a second message.
    EXPECT_EQ(settings.read().ReadInteger("Audio", "Buffers", 60), 60);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Cannot read the settings file " + path +
                               ": is a folder, not a file. Korvane starts with the default settings.");
    // Saving has to fail here: going ahead with the defaults would replace something that could
    // not be read.
    EXPECT_THROW(settings.update([](IniFile& ini) { ini.WriteInteger("Audio", "Buffers", 5); }),
                 std::runtime_error);
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST(Settings, TheFirstSaveCreatesThePrivateFolder) {
    TempDir tmp;
    const std::string path = tmp.path("config/Korvane/Korvane3.INI");
    Settings settings(path);
    // Neither config nor Korvane exists yet, so the update must create both before it can write.
    settings.update([](IniFile& ini) { ini.WriteInteger("Audio", "Buffers", 5); });
    EXPECT_EQ(readText(path), "[Audio]\nBuffers=5\n");
    struct stat st {};
    ::stat(tmp.path("config/Korvane").c_str(), &st);
    // 0700 gives the owner alone access to the folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}
