// Renders N samples of a patch and prints a checksum of them, so that an instruction counter
// run twice (N and 2N samples) measures the render loop alone: start-up costs cancel.
// heavy-sequenced: the heavy sequenced patch played by the step sequencer (HeavySequence).
// heavy-moving: the heavy patch with knobs moving before every buffer (moveKnobs).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/HeavyPatch.h"

int main(int argc, char** argv) {
    using namespace korvane;
    const bool known =
        argc == 3 && (std::strcmp(argv[1], "startup") == 0 || std::strcmp(argv[1], "heavy") == 0 ||
                      std::strcmp(argv[1], "heavy-sequenced") == 0 || std::strcmp(argv[1], "heavy-moving") == 0);
    if (!known) {
        std::fprintf(stderr, "usage: %s startup|heavy|heavy-sequenced|heavy-moving SAMPLES\n", argv[0]);
        return 2;
    }
    const bool moving = std::strcmp(argv[1], "heavy-moving") == 0;
    const long total = std::strtol(argv[2], nullptr, 10);
    if (total < 0) {
        std::fprintf(stderr, "SAMPLES must be 0 or more\n");
        return 2;
    }
    const BenchPatch patch = std::strcmp(argv[1], "startup") == 0           ? BenchPatch::kStartup
                             : std::strcmp(argv[1], "heavy-sequenced") == 0 ? BenchPatch::kHeavySequenced
                                                                            : BenchPatch::kHeavy;
    PatchedVoice voice(patch);
    std::vector<int16_t> buffer(kBufferSamples);
    uint64_t hash = 14695981039346656037ull;  // FNV-1a over the samples' bytes
    for (long done = 0, buffers = 0; done < total; ++buffers) {
        const int n = static_cast<int>(total - done < kBufferSamples ? total - done : kBufferSamples);
        if (moving) moveKnobs(voice.panel, static_cast<int32_t>(buffers));
        voice.engine->render(buffer.data(), n);
        for (int i = 0; i < n; ++i) {
            const uint16_t s = static_cast<uint16_t>(buffer[i]);
            hash = (hash ^ (s & 0xFF)) * 1099511628211ull;
            hash = (hash ^ (s >> 8)) * 1099511628211ull;
        }
        done += n;
    }
    std::printf("%s %ld samples fnv1a %016llx\n", argv[1], total, static_cast<unsigned long long>(hash));
    return 0;
}
