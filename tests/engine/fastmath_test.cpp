// Proof by exhaustion that the fast powers give the extended computation's stored result for
// every input the render loop can reach. The domains are split into slices that CTest runs in
// parallel.
#include "engine/FastMath.h"
#include "engine/Reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/LanePasses.h"
#include "engine/SampleOps.h"

using namespace korvane;

namespace {

constexpr int kFmSlices = 8;
constexpr int kDistortionSlices = 20;

}  // namespace

TEST(FmFactor, EdgeValues) {
    EXPECT_EQ(fmFactor(0, 511), 1.0f);
    EXPECT_EQ(fmFactor(32768, 0), 1.0f);
    EXPECT_EQ(fmFactor(32768, 511), 2.0f);
    EXPECT_EQ(fmFactor(-32768, 511), 0.5f);
    EXPECT_NEAR(fmFactor(32767, 511), 1.99996, 0.00001);   // a square LFO: almost an octave up
    EXPECT_NEAR(fmFactor(-32767, 511), 0.50001, 0.00001);  // and almost one down
}

class FmFactorSlice : public testing::TestWithParam<int> {};

// Sources -32768..32768 (LFOs, envelopes minus sustain, noise, oscillators) times amounts
// 0..511, for the direct computation and for the tables the render loop uses (each pair asked
// twice, after every source of the previous amount).
TEST_P(FmFactorSlice, EqualsExtendedForEverySourceAndAmount) {
    const int32_t span = 512 / kFmSlices;
    int64_t mismatches = 0;
    auto table = std::make_unique<FmFactorTable>();
    for (int32_t a = GetParam() * span; a < (GetParam() + 1) * span; ++a) {
        for (int32_t s = -32768; s <= 32768; ++s) {
            const float32 expected = fmFactorExtended(s, a);
            if (fmFactor(s, a) != expected || table->factor(s, a) != expected ||
                table->factor(s, a) != expected) {
                if (++mismatches <= 5) ADD_FAILURE() << "source " << s << " amount " << a;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}
INSTANTIATE_TEST_SUITE_P(Amounts, FmFactorSlice, testing::Range(0, kFmSlices));

class DistortionSlice : public testing::TestWithParam<int> {};

// |v| 1..65536 covers every sample up to twice full scale, both signs, for every d 1..500:
// distort, and the output stages' lanes (two, and four where the processor has them), which
// take samples at full envelope (the amplifier gives them as they are) up to the same size.
TEST_P(DistortionSlice, EqualsExtendedForEverySampleUpToTwiceFullScale) {
    const int32_t dPer = 500 / kDistortionSlices;
    struct Sample {
        int32_t v, envOut;
    };
    std::vector<Sample> voice;
    for (int32_t v = -65537; v <= 65538; ++v) voice.push_back({v, 32767});  // lane-fulls of either width
    const int n = static_cast<int>(voice.size());
    std::vector<int32_t> two(n), four(n);
    const bool avx2 = fourLanesAvailable();
    int64_t mismatches = 0;
    for (int32_t d = 1 + GetParam() * dPer; d <= (GetParam() + 1) * dPer; ++d) {
        ASSERT_EQ(lanes2::shapeLanes<true>(voice.data(), two.data(), n, d, fastmath::sampleLogs()), n);
        if (avx2) {
            ASSERT_EQ(lanes4::shapeLanes<true>(voice.data(), four.data(), n, d, fastmath::sampleLogs()), n);
        }
        for (int32_t v = 1; v <= 65536; ++v) {
            const int32_t expected = distortExtended(v, d);
            if (distort(v, d) != expected || distort(-v, d) != -expected) {
                if (++mismatches <= 5) ADD_FAILURE() << "v " << v << " d " << d;
            }
            for (const int32_t s : {v, -v}) {
                const int i = s + 65537;
                if ((two[i] != (s < 0 ? -expected : expected) || (avx2 && four[i] != two[i])) && ++mismatches <= 5)
                    ADD_FAILURE() << "lanes: v " << s << " d " << d;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}
INSTANTIATE_TEST_SUITE_P(Knob, DistortionSlice, testing::Range(0, kDistortionSlices));

// Beyond twice full scale only a strong filter overshoot reaches: a geometric sample of |v|
// up to the 32-bit limit (about 10500 values, 0.1 % apart, and the extremes) for every third
// d. The double path's error bound does not depend on |v|'s size, so a sample suffices here.
TEST(Distortion, EqualsExtendedForASampleOfLargerSamples) {
    std::vector<int32_t> values{INT32_MIN, INT32_MAX, INT32_MIN + 1, 65537, 65538};
    for (double x = 65539; x < 2147483647.0; x *= 1.001) values.push_back(static_cast<int32_t>(x));
    int64_t mismatches = 0;
    for (int32_t d = 1; d <= 500; d += 3) {
        for (int32_t v : values) {
            if (distort(v, d) != distortExtended(v, d)) {
                if (++mismatches <= 5) ADD_FAILURE() << "v " << v << " d " << d;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}
