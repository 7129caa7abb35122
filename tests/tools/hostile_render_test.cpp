// korvane-render against what a hostile user hands it: special files for every input and the
// output, endless and oversized input, a flood of notes in one buffer, an interruption. Each is
// answered at once with one line and a non-zero exit, and nothing is created or replaced.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/SpecialFiles.h"
#include "tests/TestFiles.h"

// The tests run korvane-render as a child process and judge it only from outside. render() starts
// it and gathers exit status, ending signal, stderr text and running time into an Outcome, which
// expectOneLine() and the tests then check. For refused or interrupted runs, folderContent() taken
// before and after shows whether the folder changed, so it has to be taken once the input files
// are in place. For accepted input the WAV is read back with samplesOf() and its loudness measured
// with rms().
extern char** environ;

using namespace std::chrono;
using korvane::testing::folderContent;

namespace {

// An exit fills exitCode and leaves signal at 0; a death by signal fills signal and leaves
// exitCode at -1. A check for exit code 1 therefore also fails a run that was killed.
struct Outcome {
    int exitCode = -1;  // -1 when ended by a signal
    int signal = 0;
    std::string err;
    duration<double> took{};
};

// Whether process pid has a file in folder open (the output it renders into, even unnamed).
bool writesInto(pid_t pid, const std::string& folder) {
    // Linux shows each open descriptor as a link here, and the link's text still begins with the
    // folder when the file has no name in it yet.
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    for (int fd = 3; fd < 64; ++fd) {
        char target[4096];
        // readlink() adds no terminating zero, so the text is built from n. A descriptor that is
        // not open gives -1 and is passed over.
        const ssize_t n = ::readlink((fds + "/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
        // The added slash keeps a folder /tmp/a from matching a file in /tmp/ab.
        if (n > 0 && std::string(target, static_cast<size_t>(n)).rfind(folder + "/", 0) == 0) return true;
    }
    return false;
}

// Runs korvane-render with args; a run still going after 20 s is killed (and fails the test by
// its time). The signal, if given, is sent once the render writes into signalWhenWriting.
Outcome render(const std::vector<std::string>& args, int signal = 0, const std::string& signalWhenWriting = {}) {
    // argv points into these strings, so the vector must be complete before the pointers are taken
    // and must outlive the spawn.
    std::vector<std::string> all{KORVANE_RENDER};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the child, except for the copy that adddup2 puts
    // on its descriptor 2.
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    Outcome r;
    const auto start = steady_clock::now();
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // Draining stderr on its own thread keeps a child with much to say from blocking on a full
    // pipe while this thread waits for it. The loop ends when the last write end closes, which is
    // why the parent closes its own first.
    std::thread reader([&] {
        char buf[4096];
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) r.err.append(buf, static_cast<size_t>(n));
    });
    if (signal != 0) {
        // After 10 s without an open file in the folder the signal is sent anyway, so the wait
        // cannot hang.
        while (!writesInto(pid, signalWhenWriting) && steady_clock::now() - start < seconds(10))
            std::this_thread::sleep_for(milliseconds(1));
        ::kill(pid, signal);
    }
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        // The child is not yet reaped here, so its pid cannot have passed to another process, and
        // repeating the kill is harmless.
        if (steady_clock::now() - start > seconds(20)) ::kill(pid, SIGKILL);
        std::this_thread::sleep_for(milliseconds(2));
    }
    r.took = steady_clock::now() - start;
    // r.err belongs to the reader until this join; only then may it be returned and the read end
    // closed.
    reader.join();
    ::close(fds[0]);
    if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    return r;
}

// One line, "korvane-render: " and then what it says.
void expectOneLine(const Outcome& r, const std::string& says) {
    EXPECT_EQ(r.err.rfind("korvane-render: ", 0), 0u) << r.err;
    // The first newline must be the last character. With empty output both sides are npos and this
    // passes; the prefix check above catches that case.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
}

// Takes 16-bit samples, low byte first, from byte 46 up to 12 bytes before the end: a file of
// 176458 bytes gives 88200 samples.
std::vector<int16_t> samplesOf(const std::string& wav) {
    const korvane::testing::Bytes b = korvane::testing::readAll(wav);
    std::vector<int16_t> s;
    for (size_t i = 46; i + 1 < b.size() - 12; i += 2) s.push_back(static_cast<int16_t>(b[i] | (b[i + 1] << 8)));
    return s;
}

// The range from..to excludes to, must not be empty and must lie inside s. The result is exactly 0
// only when every sample in it is 0.
double rms(const std::vector<int16_t>& s, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(to - from));
}

class HostileRender : public ::testing::Test {
protected:
    korvane::testing::TempDir tmp;
    // Initialised from tmp, so it must stay declared after it.
    std::string out = tmp.path("out.wav");
};

}  // namespace

TEST_F(HostileRender, EveryInputThatIsNotARegularFileIsRefusedAtOnce) {
    const auto special = korvane::testing::makeSpecialFiles(tmp.dir);
    // Guards against a short or empty list, with which the loops below would pass without testing
    // much.
    ASSERT_GE(special.size(), 5u);
    const struct {
        const char* flag;
        const char* called;
    } inputs[] = {{"--patch", "patch file"},   {"--seq", "sequence file"}, {"--state", "state file"},
                  {"--events", "events file"}, {"--midi", "MIDI file"},    {"--learn", "settings file"},
                  {"--scala", "Scala file"}};
    const auto before = folderContent(tmp.dir);
    for (const auto& input : inputs) {
        for (const auto& file : special) {
            SCOPED_TRACE(std::string(input.flag) + " " + file.name);
            const Outcome r = render({input.flag, file.path, "--samples", "441", "--out", out});
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_LT(r.took, seconds(1));
            expectOneLine(r, "cannot read " + std::string(input.called) + " " + file.path + ": " + file.toldOnRead);
            EXPECT_EQ(folderContent(tmp.dir), before) << "no output, nothing replaced";
        }
    }
}

TEST_F(HostileRender, RepairTouchesNothingButARegularFile) {
    const auto special = korvane::testing::makeSpecialFiles(tmp.dir);
    const auto before = folderContent(tmp.dir);
    for (const auto& file : special) {
        SCOPED_TRACE(file.name);
        const Outcome r = render({"--repair", file.path});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_LT(r.took, seconds(1));
        expectOneLine(r, file.path + ": " + file.toldOnRead);
        EXPECT_EQ(folderContent(tmp.dir), before);
    }
}

TEST_F(HostileRender, AnOutputThatIsNotARegularFileIsNeitherWrittenNorReplaced) {
    const auto special = korvane::testing::makeSpecialFiles(tmp.dir);
    const auto before = folderContent(tmp.dir);
    for (const auto& file : special) {
        SCOPED_TRACE(file.name);
        const Outcome r = render({"--samples", "441", "--out", file.path});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_LT(r.took, seconds(1));
        expectOneLine(r, "cannot write " + file.path + ": " + file.toldOnSave);
        EXPECT_EQ(folderContent(tmp.dir), before);
    }
}

TEST_F(HostileRender, InputBeyondItsLimitIsRefusedUnread) {
    // Sparse files far beyond the limits, and a MIDI file's header looked at before its body.
    const auto sparse = [&](const std::string& name, off_t size, const std::string& head) {
        // Truncating upwards extends the file with zeros that take up no disk space, so 8 GiB
        // costs next to nothing.
        const std::string path = tmp.path(name);
        korvane::testing::writeText(path, head);
        EXPECT_EQ(::truncate(path.c_str(), size), 0);
        return path;
    };
    // The limit is 16 << 20 = 16777216 bytes. limit.txt is one byte over it, while zeros.mid at
    // 15728640 is under it and so has to be refused for its content.
    const struct {
        const char* flag;
        std::string path;
        std::string says;
    } cases[] = {
        {"--events", sparse("huge.txt", off_t{8} << 30, "0 90 3C 7F\n"), "it is larger than 16777216 bytes"},
        {"--midi", sparse("huge.mid", off_t{8} << 30, "MThd"), "it is larger than 16777216 bytes"},
        {"--midi", sparse("zeros.mid", 15 << 20, ""), "not a MIDI file"},
        {"--events", sparse("limit.txt", (16 << 20) + 1, "#"), "it is larger than 16777216 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto before = folderContent(tmp.dir);
        const Outcome r = render({c.flag, c.path, "--samples", "441", "--out", out});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_LT(r.took, seconds(1));
        expectOneLine(r, c.says);
        EXPECT_EQ(folderContent(tmp.dir), before);
    }
}

TEST_F(HostileRender, ABadEventsLineIsShownCutWithItsControlBytesEscaped) {
    std::string line = "0 knob 43 1";
    // Appended as a char, because a string literal would end at the zero byte.
    line += '\0';
    // 10485760 letters stay below the size limit of the events file, so the refusal comes from the
    // line itself.
    line += "\r" + std::string(10 << 20, 'A');
    std::ofstream(tmp.path("bad.txt"), std::ios::binary) << "# fine\n" << line << "\n";
    const Outcome r = render({"--events", tmp.path("bad.txt"), "--samples", "441", "--out", out});
    EXPECT_EQ(r.exitCode, 1);
    expectOneLine(r, "line 2: expected: <sample> knob <n> <value>: 0 knob 43 1\\x00\\x0DAAAA");
    EXPECT_LT(r.err.size(), 200u);
    EXPECT_EQ(r.err.find('\0'), std::string::npos);
    EXPECT_EQ(r.err.find('\r'), std::string::npos);
}

TEST_F(HostileRender, AnInterruptedRenderLeavesNothingBehind) {
    korvane::testing::writeText(out, "the old output");
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const auto before = folderContent(tmp.dir);
        // Long enough to be under way when the signal comes: about a minute at 820 times real time.
        const Outcome r = render({"--seconds", "45000", "--out", out}, signal, tmp.dir);
        // Set only when the process died by the signal; catching it and exiting with a status
        // would fail here.
        EXPECT_EQ(r.signal, signal);
        expectOneLine(r, "interrupted; " + out + " not written");
        EXPECT_EQ(folderContent(tmp.dir), before);
        EXPECT_EQ(korvane::testing::readText(out), "the old output");
    }
}

// 1060 note-ons then 1059 note-offs in one buffer: more than the engine's queue holds, each
// applied at once and none lost, so one note is still held at the end.
TEST_F(HostileRender, AFloodOfNotesInOneBufferIsPlayedWholeAtOnce) {
    // Every event is at sample 0: 90 3C 7F is a MIDI note-on for note 60, 80 3C 00 its note-off.
    const auto flood = [&](const std::string& name, int ons, int offs) {
        std::ofstream f(tmp.path(name));
        for (int i = 0; i < ons; ++i) f << "0 90 3C 7F\n";
        for (int i = 0; i < offs; ++i) f << "0 80 3C 00\n";
        return tmp.path(name);
    };
    const Outcome held = render({"--external", "--events", flood("held.txt", 1060, 1059), "--seconds", "2", "--out", out});
    ASSERT_EQ(held.exitCode, 0) << held.err;
    EXPECT_LT(held.took, seconds(5));
    const auto s = samplesOf(out);
    ASSERT_EQ(s.size(), 88200u);
    // 2 s at 44100 Hz make 88200 samples; from 66150 on is the last half second.
    EXPECT_GT(rms(s, 66150, 88200), 1000.0) << "the note still sounds";

    const Outcome released = render({"--external", "--events", flood("off.txt", 1060, 1060), "--seconds", "2", "--out", out});
    ASSERT_EQ(released.exitCode, 0) << released.err;
    EXPECT_EQ(rms(samplesOf(out), 66150, 88200), 0.0) << "every release arrived";
}

TEST_F(HostileRender, AMillionNoteOnsOnOneTickRender) {
    std::string track{'\x00', '\x90', '\x3C', '\x7F'};
    // Running status: after the first event the 90 byte is left out, so each further note takes 3
    // bytes. With the end-of-track event the track is 4 + 999999 * 3 + 4 = 3000005 bytes.
    for (int i = 1; i < 1000000; ++i) track += std::string{'\x00', '\x3C', '\x7F'};
    track += std::string{'\x00', '\xFF', '\x2F', '\x00'};
    // MIDI files store chunk lengths high byte first: 6 becomes 00 00 00 06.
    const auto be32 = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    std::ofstream(tmp.path("million.mid"), std::ios::binary)
        << "MThd" << be32(6) << std::string{0, 0, 0, 1, 0, 96} << "MTrk" << be32(uint32_t(track.size())) << track;
    const Outcome r = render({"--external", "--midi", tmp.path("million.mid"), "--out", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_LT(r.took, seconds(10));
    const auto s = samplesOf(out);
    ASSERT_GE(s.size(), 88200u);
    // No note-off was sent, so the last half second must still sound, whatever length the render
    // chose.
    EXPECT_GT(rms(s, s.size() - 22050, s.size()), 1000.0);
}
