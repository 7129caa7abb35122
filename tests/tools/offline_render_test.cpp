#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/TestFiles.h"
#include "tests/support/ToneMeasure.h"
#include "tools/OfflineRender.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

using korvane::testing::Bytes;
using korvane::testing::readAll;
using korvane::testing::writeText;

// Takes the data length from bytes 42 to 45 and the samples from byte 46 on, so wav must hold a
// complete file with the 46-byte header.
std::vector<int16_t> samplesOf(const Bytes& wav) {
    std::vector<int16_t> s;
    // Little-endian: 44 AC 00 00 is 0xAC44, 44100 bytes or 22050 samples. The top byte is made
    // unsigned first because shifting it as an int could reach the sign bit.
    const uint32_t n = wav[42] | wav[43] << 8 | wav[44] << 16 | static_cast<uint32_t>(wav[45]) << 24;
    for (uint32_t i = 0; i < n / 2; ++i)
        s.push_back(static_cast<int16_t>(wav[46 + 2 * i] | wav[47 + 2 * i] << 8));
    return s;
}

// GoogleTest builds a new fixture for each test, so files written by one test are not seen by the
// next.
class OfflineRenderTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return tmp.path(name); }

    // Runs the program; its exit status, with stderr in err.
    int run(const std::string& args, std::string* err = nullptr) {
        const std::string errFile = path("stderr.txt");
        // The shell reads args, so a caller may put its own redirection there; stderr.txt is
        // emptied and rewritten by each run.
        const int status = std::system((std::string(KORVANE_RENDER) + " " + args + " 2>" + errFile).c_str());
        if (err != nullptr) {
            std::ifstream in(errFile);
            *err = std::string(std::istreambuf_iterator<char>(in), {});
        }
        // std::system gives a wait status, in which exit code 1 arrives as 256. A status that is
        // no normal exit becomes -1, which callers comparing with 0 take as a failure.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    korvane::testing::TempDir tmp;
    // Bound to a member of tmp, so tmp has to stay declared above it.
    const std::string& dir = tmp.dir;
};

}  // namespace

TEST_F(OfflineRenderTest, StartUpSequencePlaysANoteEveryStepReleasedAtTheGate) {
    RenderOptions o;
    // 33172 samples, which fill 75 buffers and part of another, so the file holds at least 76 x
    // 441 = 33516. The last step examined ends at sample 33071, inside that length.
    o.samples = 6 * 5512 + 100;
    o.out = path("startup.wav");
    ASSERT_EQ(renderOffline(o), "");
    const Bytes wav = readAll(o.out);
    const auto s = samplesOf(wav);
    ASSERT_EQ(s.size() % 441, 0u);
    ASSERT_GE(s.size(), static_cast<size_t>(o.samples));
    EXPECT_EQ(wav.size(), 46 + 2 * s.size() + 12);
    struct stat st {};
    ASSERT_EQ(stat(o.out.c_str(), &st), 0);
    // umask can only be read by setting it, so the old value is put straight back. With a mask of
    // 022 the file should have mode 0644.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask) << "permissions of a newly created file";
    // The step tick runs on the 5512th sample of each step (index 5511 first); the gate releases
    // 2756 samples after it and the 3 ms release closes the voice well before the next step.
    for (int k = 1; k <= 5; ++k) {
        // For step 1 the tick is at 5511: some sample up to 8266 must be non-zero, and 8417 to
        // 11022 must all be zero. The 150 samples skipped are 3.4 ms, just over the release time.
        const size_t tick = 5512 * k - 1;
        bool sounds = false;
        for (size_t i = tick + 1; i < tick + 2756; ++i) sounds |= s[i] != 0;
        EXPECT_TRUE(sounds) << "step " << k;
        for (size_t i = tick + 2756 + 150; i < tick + 5512; ++i)
            ASSERT_EQ(s[i], 0) << "step " << k << " at " << i;
    }
}

TEST_F(OfflineRenderTest, SameArgumentsGiveTheSameBytes) {
    // Five kinds of event, several sharing a sample, and all before sample 44100 so that a
    // one-second render reaches them.
    writeText(path("events.txt"),
              "# a busy little performance\n"
              "0 switch 2\n"
              "0 knob 29 2\n"
              "100 select 2 1\n"
              "100 knob 36 127\n"
              "441 knob 26 11025\n"
              "441 knob 27 15000\n"
              "5000 90 3C 64\n"
              "9000 80 3C 00\n"
              "9000 phrase 2\n"
              "20000 90 FF 7F\n"
              "20500 knob 19 100\n"
              "20500 select 8 5\n");
    std::string err;
    const std::string args = "--events " + path("events.txt") + " --seconds 1 --out ";
    // Each run is a process of its own, so equal files cannot come from state left in memory.
    ASSERT_EQ(run(args + path("a.wav"), &err), 0) << err;
    ASSERT_EQ(run(args + path("b.wav"), &err), 0) << err;
    const Bytes a = readAll(path("a.wav")), b = readAll(path("b.wav"));
    // One second is exactly 100 buffers, so nothing is added to the length; the check also keeps
    // two empty files from passing as equal.
    EXPECT_EQ(a.size(), 46 + 2 * 44100 + 12u);
    EXPECT_TRUE(a == b);
    // And the events changed the sound.
    ASSERT_EQ(run("--seconds 1 --out " + path("plain.wav"), &err), 0) << err;
    EXPECT_FALSE(readAll(path("plain.wav")) == a);
}

TEST_F(OfflineRenderTest, ErrorsExitNonZeroWithOneLineAndNoOutput) {
    writeText(path("bad.txt"), "0 knob 19 500\n10 knob 99 1\n");
    writeText(path("old.wav"), "keep me");
    const struct {
        std::string args;
        std::string message;
    } cases[] = {
        {"--patch " + path("missing.kvp") + " --samples 441 --out " + path("x.wav"),
         "cannot read patch file"},
        {"--seq " + dir + " --samples 441 --out " + path("x.wav"), "it is a folder"},
        {"--events " + path("bad.txt") + " --samples 441 --out " + path("x.wav"), "line 2: knob number"},
        {"--samples ten --out " + path("x.wav"), "bad number for --samples"},
        {"--loud --samples 1 --out " + path("x.wav"), "unknown argument: --loud"},
        {"--samples 441 --out " + path("no/such/dir/x.wav"), "cannot write"},
        {"--events " + path("bad.txt") + " --samples 441 --out " + path("old.wav"), "line 2"},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_NE(run(c.args, &err), 0) << c.args;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        // No case may create x.wav, so one left by an earlier case would show here too.
        EXPECT_FALSE(fs::exists(path("x.wav"))) << c.args;
    }
    EXPECT_EQ(readAll(path("old.wav")), Bytes({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
    // Matches names that go on after the extension, such as x.wav.tmp, but not a plain x.wav.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find(".wav."), std::string::npos)
            << "temporary left behind";
}

TEST_F(OfflineRenderTest, ShortFilesLoadAsTheMenuCommandsWouldAndHelpPrintsUsage) {
    writeText(path("short.kvp"), "abc");
    writeText(path("short.kvs"), "");
    writeText(path("short.kvb"), "xyz");
    std::string err;
    EXPECT_EQ(run("--state " + path("short.kvb") + " --patch " + path("short.kvp") + " --seq " +
                      path("short.kvs") + " --external --samples 1 --out " + path("s.wav"),
                  &err),
              0)
        << err;
    // One requested sample is rounded up to 441, which is 882 bytes of data and 940 in the file.
    EXPECT_EQ(readAll(path("s.wav")).size(), 46 + 882 + 12u) << "one whole buffer";
    EXPECT_EQ(run("--help > " + path("usage.txt")), 0);
    const Bytes usage = readAll(path("usage.txt"));
    EXPECT_NE(std::string(usage.begin(), usage.end()).find("usage: korvane-render"), std::string::npos);
}

// A note played from the keyboard while the stream runs waits for the next buffer; a retrigger
// click or a glide turn that follows it in the same buffer must not change it. Each case
// renders the note with the action after it in its buffer, the action a buffer later (the
// same performance) and the action before the note (which must sound different).
TEST_F(OfflineRenderTest, ANoteKeepsTheControlsItWasPlayedWith) {
    const struct {
        const char* name;
        std::string setup, note, after, nextBuffer, before;
    } cases[] = {
        {"LFO 1 retrigger", "0 select 6 1\n0 knob 40 127\n0 knob 23 1500\n0 knob 19 100\n", "5000 90 3C 64\n",
         "5000 switch 17\n", "5300 switch 17\n", "4900 switch 17\n"},
        {"LFO 2 retrigger", "0 select 6 3\n0 knob 40 127\n0 knob 24 1500\n0 knob 19 100\n", "5000 90 3C 64\n",
         "5000 switch 23\n", "5300 switch 23\n", "4900 switch 23\n"},
        {"glide time", "0 knob 41 1\n2000 90 3C 64\n", "8000 90 48 64\n", "8000 knob 41 4400\n",
         "8400 knob 41 4400\n", "7950 knob 41 4400\n"},
    };
    auto render = [&](const std::string& events, const std::string& name) {
        writeText(path(name + ".txt"), events);
        RenderOptions o;
        o.events = path(name + ".txt");
        o.external = true;  // only the keyboard plays
        o.samples = 44100;
        o.out = path(name + ".wav");
        EXPECT_EQ(renderOffline(o), "");
        return readAll(o.out);
    };
    for (const auto& c : cases) {
        const Bytes after = render(c.setup + c.note + c.after, "after");
        EXPECT_TRUE(after == render(c.setup + c.note + c.nextBuffer, "next")) << c.name;
        EXPECT_FALSE(after == render(c.setup + c.before + c.note, "before")) << c.name;
    }
}

TEST_F(OfflineRenderTest, TuningChannelBendAndVelocityReachTheSound) {
    // A sine on both oscillators holding MIDI 69 on channel 3, in each tuning; the pitch from the
    // rising zero crossings of a second of it.
    auto pitch = [this](const std::string& events, const std::string& args) {
        writeText(path("events.txt"), "0 knob 29 4\n0 knob 30 4\n" + events);
        std::string err;
        EXPECT_EQ(run("--external --events " + path("events.txt") + " " + args + " --seconds 2 --out " +
                          path("tone.wav"),
                      &err),
                  0)
            << err;
        // The second second: the voice has settled on the note.
        const auto s = samplesOf(readAll(path("tone.wav")));
        return s.size() < 2 * 44100 ? 0.0 : korvane::testing::measuredHz(s.data() + 44100, 44100);
    };
    const std::string scales = KORVANE_SCALES_DIR;
    const std::string note = "441 92 45 64\n";
    struct Case {
        std::string events, args;
        double hz;
    } cases[] = {
        {note, "--channel 3", 220.0},  // the Korvane table's MIDI 69
        {note, "", 5.0},               // channel 1 hears nothing on channel 3: the idle voice's 5 Hz
        {note, "--channel omni --tuning equal", 440.0},
        {note, "--channel 3 --tuning equal --a4 432", 432.0},
        {note, "--channel 3 --scala " + scales + "/19edo.scl", 261.6255653 * std::exp2(9 / 19.0)},
        {note, "--channel 3 --scala " + scales + "/12tet.scl --kbm " + scales + "/a432.kbm", 432.0},
        {note + "441 E2 7F 7F\n", "--channel 3 --tuning equal --bend-range 12", 880.0},
        {note + "441 E2 00 00\n", "--channel 3 --tuning equal --bend-range 2", 440.0 * std::exp2(-2 / 12.0)},
        {note + "441 E2 7F 7F\n", "--channel 3 --tuning equal", 440.0},  // no range, no bend
    };
    for (const Case& c : cases) EXPECT_NEAR(pitch(c.events, c.args), c.hz, 0.05) << c.args;

    // Velocity 32 of 127 at 100 % keeps 32/127 of the level; at 0 % all of it.
    auto peak = [this](const std::string& args) {
        writeText(path("events.txt"), "0 knob 29 4\n0 knob 30 4\n441 90 45 20\n");
        std::string err;
        EXPECT_EQ(run("--external --events " + path("events.txt") + " " + args + " --seconds 1 --out " +
                          path("soft.wav"),
                      &err),
                  0)
            << err;
        // After the start, where the voice idles at 5 Hz, full level.
        const auto s = samplesOf(readAll(path("soft.wav")));
        int level = 0;
        for (size_t i = 22050; i < s.size(); ++i) level = std::max(level, std::abs(int{s[i]}));
        return level;
    };
    const int full = peak(""), soft = peak("--velocity-volume 100");
    EXPECT_NEAR(soft, full * 32.0 / 127.0, full * 0.003 + 2);
    EXPECT_EQ(peak("--velocity-filter 100 --velocity-volume 0"), full);  // the filter stays open at 999
}
