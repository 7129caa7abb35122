// A JACK server with the dummy driver, started for a test under a name of its own and stopped by
// its PID. While it lives, JACK_DEFAULT_SERVER names it, so RtAudio, RtMidi and the JACK tools
// the test starts all talk to it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace korvane::test {

class JackServer {
public:
    explicit JackServer(int rate = 44100, int period = 441) {
        static int serial = 0;
        name_ = "korvane-test-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
        ::setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
        ::setenv("JACK_NO_START_SERVER", "1", 1);
        // JACK servers that start at the same moment (parallel tests) can fail each other: starts
        // on this machine take turns, and a start that fails is tried again.
        const int lock = ::open("/tmp/korvane-jackd-start.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0666);
        if (lock >= 0) ::flock(lock, LOCK_EX);
        for (int attempt = 0; attempt < 3 && !ok_; ++attempt) {
            pid_ = spawn({"jackd", "-n", name_, "--no-realtime", "-d", "dummy", "-r", std::to_string(rate), "-p",
                          std::to_string(period)});
            if (pid_ <= 0) break;
            ok_ = run({"jack_wait", "-w", "-t", "10"}) == 0;
            if (!ok_) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
                pid_ = -1;
            }
        }
        if (lock >= 0) ::close(lock);
    }
    ~JackServer() { stop(); }

    // Stops the server now (a server going away under its clients).
    void stop() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGTERM);
            // jackd takes a second or two to go; a stuck one is killed.
            for (int i = 0; i < 100 && !reaped(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!reaped_) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
                reaped_ = true;
            }
        }
        ::unsetenv("JACK_DEFAULT_SERVER");
    }
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    bool ok() const { return ok_; }
    const std::string& name() const { return name_; }

    // Runs a JACK tool (or any program) against this server and returns its exit status.
    static int run(const std::vector<std::string>& args) {
        const pid_t pid = spawn(args);
        if (pid <= 0) return -1;
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Runs a program and returns what it printed on stdout.
    static std::string capture(const std::vector<std::string>& args) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return {};
        const pid_t pid = spawn(args, fds[1]);
        ::close(fds[1]);
        std::string out;
        char buf[4096];
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
        ::close(fds[0]);
        if (pid > 0) ::waitpid(pid, nullptr, 0);
        return out;
    }

    // Starts a program in the background with its output discarded (or stdout to stdoutFd);
    // the caller reaps it.
    static pid_t spawn(const std::vector<std::string>& args, int stdoutFd = -1) {
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
        else posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

private:
    bool reaped() {
        if (!reaped_ && ::waitpid(pid_, nullptr, WNOHANG) == pid_) reaped_ = true;
        return reaped_;
    }

    std::string name_;
    pid_t pid_ = -1;
    bool ok_ = false;
    bool reaped_ = false;
};

}  // namespace korvane::test
