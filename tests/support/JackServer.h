// A JACK server with the dummy driver, started for a test under a name no other running test
// uses and stopped by its PID. While it lives, JACK_DEFAULT_SERVER names it, so RtAudio, RtMidi and the JACK tools
// the test starts all talk to it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace korvane::test {

class JackServer {
public:
    explicit JackServer(int rate = 44100, int period = 441) {
        takeName();
        ::setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
        ::setenv("JACK_NO_START_SERVER", "1", 1);
        // JACK servers that start at the same moment (parallel tests) can fail each other, and a
        // machine holds only eight at once ("Too many servers already active"): starts take
        // turns, and a server that does not come up is stopped and started again a little later.
        const int lock = ::open("/tmp/korvane-jackd-start.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0666);
        if (lock >= 0) ::flock(lock, LOCK_EX);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!ok_ && std::chrono::steady_clock::now() < deadline) {
            pid_ = startJackd(rate, period);
            if (pid_ <= 0) break;
            reaped_ = false;
            const auto giveUp = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::seconds(5));
            while (!reaped() && std::chrono::steady_clock::now() < giveUp) {
                // Up once its driver's ports are there (the server answers a little before).
                if (capture({"jack_lsp"}).find("system:playback_1\n") != std::string::npos) {
                    ok_ = true;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (!ok_) {
                stop();
                reclaimDeadServers();
                // The next name of the pool: a server that died without leaving the list under
                // one of them is replaced by this start, and its place freed when this one stops.
                takeName(slot_ + 1);
                ::setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
        }
        if (lock >= 0) ::close(lock);
    }
    ~JackServer() {
        stop();
        ::unsetenv("JACK_DEFAULT_SERVER");
        if (nameLock_ >= 0) ::close(nameLock_);
    }

    // Stops the server now (a server going away under its clients). SIGTERM lets jackd take its
    // entry out of the machine's list of servers; a killed one would hold its place there.
    void stop() {
        if (pid_ <= 0 || reaped_) return;
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 200 && !reaped(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            reaped_ = true;
        }
    }
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    bool ok() const { return ok_; }
    const std::string& name() const { return name_; }

    // How long a tool run by run() or capture() may take. libjack (1.9.21) can hang for good in
    // a client's close: the client's notification thread is cancelled on the spot, and if it was
    // just then taking in news of another client it leaves a lock of libjack's taken, which the
    // close itself then waits for. jack_lsp does that now and then on a loaded machine. A tool
    // still running at the deadline is killed with what it started and counts as failed.
    static constexpr int kToolTimeoutMs = 10000;

    // Runs a JACK tool (or any program) against this server and returns its exit status.
    static int run(const std::vector<std::string>& args) {
        const pid_t pid = spawn(args);
        if (pid <= 0) return -1;
        return reap(pid, std::chrono::steady_clock::now() + std::chrono::milliseconds(kToolTimeoutMs));
    }

    // The ports a port is connected to (the lines of `jack_lsp -c` under it), sorted.
    static std::vector<std::string> connectionsOf(const std::string& port) {
        const std::string out = capture({"jack_lsp", "-c"});
        std::vector<std::string> ports;
        bool under = false;
        size_t at = 0;
        while (at < out.size()) {
            const size_t end = out.find('\n', at);
            const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? out.size() : end + 1;
            if (line.empty()) continue;
            if (line[0] != ' ') under = line == port;
            else if (under) ports.push_back(line.substr(line.find_first_not_of(' ')));
        }
        std::sort(ports.begin(), ports.end());
        return ports;
    }

    // Runs a program and returns what it printed on stdout.
    static std::string capture(const std::vector<std::string>& args) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return {};
        const pid_t pid = spawn(args, fds[1]);
        ::close(fds[1]);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kToolTimeoutMs);
        std::string out;
        char buf[4096];
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                    std::chrono::steady_clock::now());
            pollfd p{fds[0], POLLIN, 0};
            const int ready = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) break;
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, static_cast<size_t>(n));
        }
        ::close(fds[0]);
        if (pid > 0) reap(pid, deadline);
        return out;
    }

    // The exit status of a program spawn() started, or -1 if it had to be killed at the deadline.
    static int reap(pid_t pid, std::chrono::steady_clock::time_point deadline) {
        int status = 0;
        for (pid_t r; (r = ::waitpid(pid, &status, WNOHANG)) != pid;) {
            if (r < 0 && errno != EINTR) return -1;
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(-pid, SIGKILL);  // its process group: a shell's commands too
                ::waitpid(pid, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
        // A process group of its own, so that a hung tool can be killed with everything it started.
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        pid_t pid = -1;
        if (posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ) != 0) pid = -1;
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

private:
    // Names come from a small pool, each held by one test at a time: should a server ever die
    // without leaving the machine's list of servers, the next server of its name takes its place.
    void takeName(int from = 0) {
        if (nameLock_ >= 0) ::close(nameLock_);
        nameLock_ = -1;
        for (int i = 0; i < kPool; ++i) {
            const int slot = (from + i) % kPool;
            const std::string lockPath = "/tmp/korvane-jackd-" + std::to_string(slot) + ".lock";
            const int fd = ::open(lockPath.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
            if (fd < 0) continue;
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                nameLock_ = fd;
                slot_ = slot;
                name_ = "korvane-test-" + std::to_string(slot);
                return;
            }
            ::close(fd);
        }
        name_ = "korvane-test-" + std::to_string(::getpid());
    }

    // The machine's list of JACK servers ("/dev/shm/jack-shm-registry") keeps the entry of a
    // server that was killed, and holds only eight. A jackd started under such a name takes the
    // entry over and gives it back when it stops; under the name of a live server it just exits.
    void reclaimDeadServers() const {
        FILE* f = std::fopen("/dev/shm/jack-shm-registry", "rb");
        if (f == nullptr) return;
        std::string bytes;
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
        std::fclose(f);
        const std::string prefix = "jack-" + std::to_string(::getuid()) + ":";
        for (size_t at = bytes.find(prefix); at != std::string::npos; at = bytes.find(prefix, at + 1)) {
            const size_t end = bytes.find(':', at + prefix.size());
            if (end == std::string::npos || bytes.find('\0', at) < end) continue;
            const std::string name = bytes.substr(at + prefix.size(), end - at - prefix.size());
            if (name.empty() || name == name_ || name.find('/') != std::string::npos) continue;
            const std::vector<std::string> args = {"jackd", "-n", name, "--no-realtime", "-d", "dummy", "-r", "44100"};
            const pid_t pid = spawn(args);
            if (pid <= 0) continue;
            ::setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
            bool exited = false;
            for (int i = 0; i < 100 && !exited; ++i) {
                exited = ::waitpid(pid, nullptr, WNOHANG) == pid;
                if (!exited && capture({"jack_lsp"}).find("system:") != std::string::npos) break;
                if (!exited) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (!exited) {
                ::kill(pid, SIGTERM);
                for (int i = 0; i < 200 && ::waitpid(pid, nullptr, WNOHANG) != pid; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        ::setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    }

    // jackd dies with the test: a test that crashes leaves no server behind.
    pid_t startJackd(int rate, int period) const {
        const std::vector<std::string> args = {"jackd", "-n", name_, "--no-realtime", "-d", "dummy",
                                               "-r", std::to_string(rate), "-p", std::to_string(period)};
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid != 0) return pid;
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(1);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }

    bool reaped() {
        if (!reaped_ && ::waitpid(pid_, nullptr, WNOHANG) == pid_) reaped_ = true;
        return reaped_;
    }

    std::string name_;
    pid_t pid_ = -1;
    static constexpr int kPool = 16;
    int nameLock_ = -1;
    int slot_ = 0;
    bool ok_ = false;
    bool reaped_ = false;
};

}  // namespace korvane::test
