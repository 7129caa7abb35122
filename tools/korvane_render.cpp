// korvane-render: renders offline exactly what Korvane plays after loading the given files and
// pressing Play, to a WAV file in the recording layout.
#include <signal.h>

#include <atomic>
#include <cstdio>

#include "audio/WavRepair.h"
#include "tools/OfflineRender.h"
#include "tools/RenderOptions.h"

namespace {

std::atomic<bool> stopRequested{false};
volatile sig_atomic_t stopSignal = 0;

void requestStop(int signal) {
    stopSignal = signal;
    stopRequested.store(true, std::memory_order_relaxed);
}

}  // namespace

int main(int argc, char** argv) {
    korvane::RenderOptions options;
    const std::string error = korvane::parseRenderOptions(argc, argv, options);
    if (options.help) {
        std::fputs(korvane::kRenderUsage, stdout);
        return 0;
    }
    if (!error.empty()) {
        std::fprintf(stderr, "korvane-render: %s (see --help)\n", error.c_str());
        return 2;
    }
    if (options.repair) {
        std::string done;
        if (const std::string failure = korvane::repairWavFile(*options.repair, done); !failure.empty()) {
            std::fprintf(stderr, "korvane-render: %s\n", failure.c_str());
            return 1;
        }
        std::printf("%s\n", done.c_str());
        return 0;
    }
    // Interrupted, the render ends by itself, so that its unfinished output goes with it.
    struct sigaction stop {};
    stop.sa_handler = requestStop;
    sigemptyset(&stop.sa_mask);
    ::sigaction(SIGINT, &stop, nullptr);
    ::sigaction(SIGTERM, &stop, nullptr);
    if (const std::string failure = korvane::renderOffline(options, &stopRequested); !failure.empty()) {
        std::fprintf(stderr, "korvane-render: %s\n", failure.c_str());
        if (stopSignal != 0) {
            // Ended by the signal, as its sender expects to see.
            ::signal(stopSignal, SIG_DFL);
            ::raise(stopSignal);
        }
        return 1;
    }
    return 0;
}
