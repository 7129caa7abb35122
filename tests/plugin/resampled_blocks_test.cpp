// Through the resampler, every block finds its frames ready, however the host cuts its blocks.
#include <gtest/gtest.h>

#include <random>

#include "tests/plugin/DirectPlugin.h"

using namespace korvane;
using namespace korvane::test;

// Runs the plugin's sequencer at four host rates with three ways of cutting blocks, random up to
// 4096 frames, a steady 4096, and 1 to 3 frames, and checks at the end of each run that the plugin
// counted no underrun.
TEST(ResampledBlocks, NoBlockWaitsForTheConverter) {
    for (double rate : {48000.0, 88200.0, 96000.0, 192000.0}) {
        for (int pattern = 0; pattern < 3; ++pattern) {
            DirectPlugin p(rate);
            p.control("follow_host") = 0;
            p.control("seq_play") = 1;
            std::mt19937 rng(static_cast<uint32_t>(rate) + pattern);
            // The tiny blocks average 2 frames, so two seconds at 192000 Hz already take about
            // 192000 calls; the other patterns run for 30 seconds.
            const int64_t total = static_cast<int64_t>(rate) * (pattern == 2 ? 2 : 30);
            for (int64_t done = 0; done < total;) {
                const uint32_t n = pattern == 0   ? std::uniform_int_distribution<uint32_t>(1, 4096)(rng)
                                   : pattern == 1 ? 4096
                                                  : std::uniform_int_distribution<uint32_t>(1, 3)(rng);
                p.run(n);
                done += n;
            }
            EXPECT_EQ(p.plugin.underruns(), 0u) << rate << " Hz, pattern " << pattern;
        }
    }
}
