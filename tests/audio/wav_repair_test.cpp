/*
 * Checks wave-file repair twice: the plan alone on bytes in memory, then the command-line tool on
 * real files. planWavRepair only reads its input and returns a verdict, the number of sample bytes
 * to keep, and a new header and "fact" chunk; applied joins these around the input's own samples.
 * Expected files are built with WavWriter's functions, or rendered offline for the take of a
 * killed process.
 */
#include "audio/WavRepair.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/WavWriter.h"
#include "tests/TestFiles.h"
#include "tools/OfflineRender.h"

// POSIX leaves this declaration to the program; posix_spawn needs it to hand the environment on.
extern char** environ;

using namespace korvane;
using korvane::testing::Bytes;
using korvane::testing::readAll;
using korvane::testing::writeAll;

namespace {

// With n = 0 and finished false this is the header a recording carries until it is ended, as the
// killed take below shows.
Bytes header(uint32_t n, bool finished) {
    Bytes h(WavWriter::kHeaderBytes);
    WavWriter::header(h.data(), n, finished);
    return h;
}
Bytes fact(uint32_t n) {
    Bytes f(WavWriter::kFactBytes);
    WavWriter::fact(f.data(), n);
    return f;
}
Bytes samples(size_t n) {
    Bytes s(n);
    // 13 is odd, so all 256 byte values occur before the pattern repeats, and lost or shifted
    // samples show.
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<uint8_t>(i * 13 + 5);
    return s;
}
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}
// The file a plan makes of the input.
Bytes applied(const Bytes& in, const WavRepair& plan) {
    Bytes out(plan.header, plan.header + sizeof plan.header);
    // Skips the input's 46 header bytes. The plan must not promise more bytes than follow them, or
    // this reads past the input.
    out.insert(out.end(), in.begin() + 46, in.begin() + 46 + plan.dataBytes);
    out.insert(out.end(), plan.fact, plan.fact + sizeof plan.fact);
    return out;
}

}  // namespace

TEST(WavRepair, RecordingsCutOffAnywhereBecomeFinishedWithEveryWholeSample) {
    const Bytes s = samples(8820);
    const Bytes finished = cat({header(8820, true), s, fact(8820)});
    // Each input holds the same 8820 sample bytes, so one finished file is right for all. The odd
    // 8821st byte is dropped, an existing "fact" chunk is not taken for sound, and a length of
    // 123456 in the header gives way to what is really there.
    const struct {
        const char* what;
        Bytes in;
    } cases[] = {
        {"never finished", cat({header(0, false), s})},
        {"a half sample at the end", cat({header(0, false), s, Bytes{0x7F}})},
        {"cut after the fact chunk", cat({header(0, false), s, fact(8820)})},
        {"cut before the fact chunk", cat({header(8820, true), s})},
        {"sizes that lie", cat({header(123456, true), s})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const WavRepair plan = planWavRepair(c.in.data(), c.in.size());
        ASSERT_EQ(plan.result, WavRepair::Result::kRepair);
        EXPECT_EQ(plan.dataBytes, 8820u);
        EXPECT_EQ(applied(c.in, plan), finished);
    }
    // A header with nothing after it is still a recording: it becomes a valid file of 58 bytes
    // with no samples.
    const Bytes empty = header(0, false);
    const WavRepair none = planWavRepair(empty.data(), empty.size());
    ASSERT_EQ(none.result, WavRepair::Result::kRepair);
    EXPECT_EQ(applied(empty, none), cat({header(0, true), fact(0)}));

    // A finished file is told apart from a repairable one, so it need not be written again.
    const WavRepair whole = planWavRepair(finished.data(), finished.size());
    EXPECT_EQ(whole.result, WavRepair::Result::kComplete);
    EXPECT_EQ(whole.dataBytes, 8820u);
}

TEST(WavRepair, AnythingElseIsRefused) {
    const Bytes valid = header(0, false);
    Bytes stereo = valid;
    // Byte 22 is the low byte of the channel count; recordings have one channel.
    stereo[22] = 2;
    Bytes rate = valid;
    rate[25] = 0xBB;  // 48000
    Bytes avi = valid;
    avi[8] = 'A';
    const Bytes cases[] = {
        {},
        Bytes{'R', 'I', 'F', 'F'},
        Bytes(valid.begin(), valid.end() - 1),
        cat({stereo, samples(100)}),
        cat({rate, samples(100)}),
        cat({avi, samples(100)}),
        Bytes(200, 'x'),
    };
    for (const Bytes& in : cases) {
        SCOPED_TRACE(in.size());
        // A copy of exactly the input's size, so a read past it is an error the tools can see.
        std::vector<uint8_t> exact(in);
        // Empty input is passed as a null pointer, so the size has to be checked before the first
        // read.
        const WavRepair plan = planWavRepair(exact.empty() ? nullptr : exact.data(), exact.size());
        EXPECT_EQ(plan.result, WavRepair::Result::kNotRecording);
        EXPECT_FALSE(plan.reason.empty());
    }
}

namespace {

class RepairToolTest : public ::testing::Test {
protected:
    // korvane-render with these arguments: its exit status, stdout and stderr.
    int run(const std::string& args, std::string& out, std::string& err) {
        const std::string o = tmp.path("out.txt"), e = tmp.path("err.txt");
        // The shell splits args at spaces and also does the redirecting, so paths given here must
        // contain no spaces or shell characters.
        const int status = std::system((std::string(KORVANE_RENDER) + " " + args + " >" + o + " 2>" + e).c_str());
        out = slurp(o);
        err = slurp(e);
        // A tool that dies from a signal gives -1, which matches neither of the expected statuses
        // 0 and 1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static std::string slurp(const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    korvane::testing::TempDir tmp;
};

}  // namespace

TEST_F(RepairToolTest, RefusesWithOneLineAndLeavesTheFile) {
    const std::string path = tmp.path("notes.wav");
    const Bytes text = {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e', '\n'};
    writeAll(path, text);
    std::string out, err;
    EXPECT_EQ(run("--repair " + path, out, err), 1);
    // The text has 11 bytes, fewer than the 46 of a header.
    EXPECT_EQ(err, "korvane-render: cannot repair " + path + ": too short for a recording's header; left as it is\n");
    EXPECT_EQ(out, "");
    EXPECT_EQ(readAll(path), text);

    EXPECT_EQ(run("--repair " + tmp.path("none.wav"), out, err), 1);
    // For a file that does not exist, only the single line is required, not its wording.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

// A real recording, killed: its samples are all there once repaired.
TEST_F(RepairToolTest, ARecordingKilledMidwayIsRepairedWithItsSamplesIntact) {
    const std::string path = tmp.path("killed.wav");
    const int buffers = 57;
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe, which is how it reports that its buffers are
    // written.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const std::string count = std::to_string(buffers);
    const char* argv[] = {RECORD_UNTIL_KILLED, path.c_str(), count.c_str(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    char said[16] = {};
    // Blocks until the child speaks. The parent's own write end is closed by now, so a child that
    // exits silently ends the read with 0 instead of leaving it waiting.
    const ssize_t got = ::read(pipeFds[0], said, sizeof said - 1);
    ::close(pipeFds[0]);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Asserted only after the child is killed and reaped, so a failure leaves no process behind.
    ASSERT_EQ(std::string(said, got > 0 ? static_cast<size_t>(got) : 0), "ready\n");
    // Proves that the kill ended it; a normal exit could have finished the file.
    ASSERT_TRUE(WIFSIGNALED(status));

    const Bytes cut = readAll(path);
    // 46 + 57 * 882 = 50320 bytes: every buffer, but no "fact" chunk.
    ASSERT_EQ(cut.size(), 46u + buffers * 882);
    EXPECT_EQ(Bytes(cut.begin(), cut.begin() + 46), header(0, false));

    std::string out, err;
    ASSERT_EQ(run("--repair " + path, out, err), 0) << err;
    // 57 * 441 = 25137 samples, the number the offline render below is given too.
    EXPECT_EQ(out, path + ": repaired, " + std::to_string(buffers * 441) + " samples\n");
    RenderOptions o;
    o.samples = buffers * 441;
    o.out = tmp.path("rendered.wav");
    ASSERT_EQ(renderOffline(o), "");
    EXPECT_EQ(readAll(path), readAll(o.out));

    // Once more: nothing left to do.
    ASSERT_EQ(run("--repair " + path, out, err), 0);
    EXPECT_EQ(out, path + ": already complete, " + std::to_string(buffers * 441) + " samples\n");
    EXPECT_EQ(readAll(path), readAll(o.out));
}
