// The plugin in a real host: jalv runs it on a JACK dummy server of the test's own,
// jack_midiseq plays a note into it, jack_rec records what it plays.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "tests/TestFiles.h"
#include "tests/support/JackServer.h"

extern char** environ;

using korvane::test::JackServer;

namespace {

// A program whose standard input stays open until stop(): jalv's console ends at end of input.
class Running {
public:
    Running(const std::vector<std::string>& args, const std::string& logFile) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[0], 0);
        posix_spawn_file_actions_addclose(&fa, fds[1]);
        posix_spawn_file_actions_addopen(&fa, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
        if (posix_spawnp(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(fds[0]);
        input_ = fds[1];
    }
    ~Running() { stop(); }
    // Text on its standard input.
    bool send(const std::string& text) {
        return input_ >= 0 && ::write(input_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    bool alive() { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }
    void stop() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 60 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (::waitpid(pid_, nullptr, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
};

// Up to 30 s: a loaded machine starts jalv slowly.
bool waitForPort(const std::string& port) {
    for (int i = 0; i < 300; ++i) {
        if (JackServer::run({"sh", "-c", "jack_lsp | grep -qx '" + port + "'"}) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

TEST(PluginJackTest, JalvPlaysTheNotesJackMidiseqSendsAtTheirPitch) {
    JackServer jack;
    ASSERT_TRUE(jack.ok());
    korvane::testing::TempDir tmp;
    const std::string name = "korvane-" + std::to_string(::getpid());
    // Sine oscillators, notes from the host only.
    Running jalv({"jalv", "-x", "-n", name, "-c", "osc1_wave=4", "-c", "osc2_wave=4", "-c", "seq_mode=1",
                  "urn:korvane:lv2:instrument"},
                 tmp.path("jalv.log"));
    ASSERT_TRUE(waitForPort(name + ":out")) << [&] {
        const auto log = korvane::testing::readAll(tmp.path("jalv.log"));
        return std::string(log.begin(), log.end());
    }();
    // A4, MIDI note 69 (440 Hz with the default tuning), for half of every second.
    Running seq({"jack_midiseq", "seq", "44100", "0", "69", "22050"}, tmp.path("seq.log"));
    ASSERT_TRUE(waitForPort("seq:out"));
    ASSERT_EQ(JackServer::run({"jack_connect", "seq:out", name + ":midi_in"}), 0);
    const std::string wav = tmp.path("out.wav");
    ASSERT_EQ(JackServer::run({"jack_rec", "-f", wav, "-d", "3", "-b", "16", name + ":out"}), 0);
    EXPECT_TRUE(jalv.alive());
    seq.stop();
    jalv.stop();

    const korvane::testing::Bytes b = korvane::testing::readAll(wav);
    ASSERT_GT(b.size(), 44u + 2 * 44100);
    std::vector<int16_t> s;
    for (size_t i = 44; i + 1 < b.size(); i += 2) s.push_back(static_cast<int16_t>(b[i] | b[i + 1] << 8));
    int peak = 0;
    for (int16_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_GT(peak, 4000) << "silent";
    // The pitch from the rising zero crossings within the sounding stretches.
    std::vector<double> crossings;
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i - 1] < 0 && s[i] >= 0) crossings.push_back(static_cast<double>(i - 1) + -s[i - 1] / double(s[i] - s[i - 1]));
    std::vector<double> periods;
    for (size_t i = 1; i < crossings.size(); ++i) {
        const double p = crossings[i] - crossings[i - 1];
        if (p > 50 && p < 200) periods.push_back(p);
    }
    ASSERT_GT(periods.size(), 300u);
    std::sort(periods.begin(), periods.end());
    const double median = periods[periods.size() / 2];
    EXPECT_NEAR(44100.0 / median, 440.0, 1.0);
}

TEST(PluginJackTest, JalvFollowsTheJackTransport) {
    JackServer jack;
    ASSERT_TRUE(jack.ok());
    korvane::testing::TempDir tmp;
    const std::string name = "korvane-" + std::to_string(::getpid());
    Running jalv({"jalv", "-x", "-n", name, "-c", "seq_play=1", "urn:korvane:lv2:instrument"}, tmp.path("jalv.log"));
    ASSERT_TRUE(waitForPort(name + ":out"));
    const std::string wav = tmp.path("out.wav");
    // jack_transport's console starts the transport (120 beats a minute by default).
    Running control({"jack_transport"}, tmp.path("transport.log"));
    ASSERT_TRUE(control.send("play\n"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(JackServer::run({"jack_rec", "-f", wav, "-d", "2", "-b", "16", name + ":out"}), 0);
    control.stop();
    jalv.stop();

    const korvane::testing::Bytes b = korvane::testing::readAll(wav);
    std::vector<int16_t> s;
    for (size_t i = 44; i + 1 < b.size(); i += 2) s.push_back(static_cast<int16_t>(b[i] | b[i + 1] << 8));
    // The start-up sequence plays: a note on every sixteenth, released at half the step, so
    // each step begins after silence. Its onsets lie 5512.5 frames apart on the host's grid.
    std::vector<size_t> onsets;
    size_t quiet = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (std::abs(s[i]) < 8) {
            ++quiet;
        } else {
            if (quiet > 500) onsets.push_back(i);
            quiet = 0;
        }
    }
    ASSERT_GE(onsets.size(), 10u);
    for (size_t i = 1; i < onsets.size(); ++i)
        EXPECT_NEAR(static_cast<double>(onsets[i] - onsets[i - 1]), 5512.5, 3.0) << i;
}

}  // namespace
