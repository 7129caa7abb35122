// korvane-render: renders offline exactly what Korvane plays after loading the given files and
// pressing Play, to a WAV file in the recording layout.
#include <cstdio>

#include "audio/WavRepair.h"
#include "tools/OfflineRender.h"
#include "tools/RenderOptions.h"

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
    if (const std::string failure = korvane::renderOffline(options); !failure.empty()) {
        std::fprintf(stderr, "korvane-render: %s\n", failure.c_str());
        return 1;
    }
    return 0;
}
