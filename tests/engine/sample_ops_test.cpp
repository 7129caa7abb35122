#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/DelayLine.h"
#include "engine/FastMath.h"
#include "engine/OutputStages.h"
#include "engine/SampleOps.h"

using namespace korvane;

namespace {

struct Op3 {
    int32_t a, b, c, expected;
};

}  // namespace

TEST(SampleOps, MixTruncatesTowardZero) {
    const Op3 cases[] = {
        {1000, -1000, 16384, 0},  // -1000 / 32767 truncates to 0
        {1000, -1000, 0, 1000},
        {1000, -1000, 32767, -1000},
        {1000, 2000, 32768, 2000},                    // (-1000 + 65536000) / 32767 = 2000.03
        {32767, -32767, 32768, -32769},               // the knob's top gives slightly more than b
        {-7, 0, 1, -6},                               // -7 x 32766 / 32767 = -6.9998
        {2000000000, 2000000000, 16384, 2000000000},  // a filter overshoot does not overflow
    };
    for (const Op3& t : cases) EXPECT_EQ(mix(t.a, t.b, t.c), t.expected) << t.a << " " << t.b << " " << t.c;
}

TEST(SampleOps, ReverbRoundsHalfToEven) {
    const Op3 cases[] = {
        {1000, -1000, 16384, 0},                       // Round(-1000 / 32767)
        {20000, 0, 16384, 10000},                      // Round(16383 x 20000 / 32767) = Round(9999.69)
        {-20000, 0, 16384, -10000}, {0, 1, 16384, 1},  // Round(16384 / 32767) = Round(0.50002)
        {0, 1, 16383, 0},                              // Round(0.49998)
        {12345, 999, 0, 12345},
    };
    for (const Op3& t : cases)
        EXPECT_EQ(Reverb(t.a, t.b, t.c), t.expected) << t.a << " " << t.b << " " << t.c;
}

TEST(SampleOps, RingmodCrossfadesTowardTheProduct) {
    const Op3 cases[] = {
        {16384, 16384, 32767, 8192},                         // Round(16384 x 16384 / 32768)
        {3, 16384, 32767, 2},                                // Round(1.5) = 2
        {5, 16384, 32767, 2},                                // Round(2.5) = 2
        {-5, 16384, 32767, -2},      {1000, 0, 16384, 499},  // carrier "None": the amount only fades out
        {1000, 0, 0, 1000},
    };
    for (const Op3& t : cases)
        EXPECT_EQ(Ringmod(t.a, t.b, t.c), t.expected) << t.a << " " << t.b << " " << t.c;
}

TEST(SampleOps, AmplifierDistortionAndOutputLevel) {
    EXPECT_EQ(amplify(-32768, 235), -235);    // Round(-235.007)
    EXPECT_EQ(amplify(32768, 32768), 32769);  // Round(32769.00003)
    EXPECT_EQ(amplify(100, 0), 0);
    EXPECT_EQ(amplify(2000000000, 32768), 2000061037);  // a filter overshoot: no 32-bit overflow
    EXPECT_EQ(amplify(2147483647, 32768), 2147483647);  // beyond 32 bits: held at the limit

    struct Dist {
        int32_t v, d, expected;
    } dist[] = {
        {8192, 500, 16384}, {-8192, 500, -16384},  // a square-root curve
        {0, 500, 0},        {32768, 500, 32768},  {-32768, 250, -32768},
        {1, 500, 181},                            // sqrt(32768) = 181.02
        {12345, 0, 12345},  {65536, 500, 46341},  // 32768 x sqrt(2) = 46340.95: pulled back toward full scale
    };
    for (const Dist& t : dist) EXPECT_EQ(distort(t.v, t.d), t.expected) << t.v << " " << t.d;

    const Op3 level[] = {
        {1000, 32768, 0, 1000},
        {-3, 16384, 0, -1},
        {3, 16384, 0, 1},
        {-32768, 32768, 0, -32767},
        {40000, 32768, 0, 32767},
        {-2000000000, 32768, 0, -32767},
        {5, 0, 0, 0},
        {-32767, 32767, 0, -32766},
    };
    for (const Op3& t : level) EXPECT_EQ(outputLevel(t.a, t.b), t.expected) << t.a << " " << t.b;
}

TEST(DelayLine, ReadsBeforeWriting) {
    // Feed 1, 2, 3, ... the way the render loop does (read, then write) and check what each
    // time reads back: t samples ago, and for t = 0 the slot about to be written.
    for (int32_t t : {1, 7, 22000, 0}) {
        auto line = std::make_unique<DelayLine>();
        const int32_t lag = t == 0 ? DelayLine::kLength : t;
        for (int32_t n = 1; n <= 2 * DelayLine::kLength + 5; ++n) {
            const int32_t read = line->ReadFromReverb(t);
            ASSERT_EQ(read, n > lag ? n - lag : 0) << "t " << t << " sample " << n;
            line->AddToReverb(n);
        }
    }
}

TEST(DelayLine, RunsReadAndWriteAsTheCallsDo) {
    // The render loop's runs (as many samples as fit before a position wraps, at most a
    // chunk), against readBack and AddToReverb one sample at a time, over both wraps.
    for (uint32_t t : {0u, 1u, 7u, 22000u, static_cast<uint32_t>(DelayLine::kLength - 1)}) {
        auto runs = std::make_unique<DelayLine>(), calls = std::make_unique<DelayLine>();
        int32_t n = 0;
        while (n < 2 * DelayLine::kLength + 900) {
            const uint32_t count = std::min<uint32_t>(441, runs->unwrapped(t));
            ASSERT_GE(count, 1u);
            const int32_t* from = runs->from(t);
            int32_t* to = runs->to();
            for (uint32_t k = 0; k < count; ++k) {
                ++n;
                ASSERT_EQ(from[k], calls->readBack(t)) << "t " << t << " sample " << n;
                to[k] = n;
                calls->AddToReverb(n);
            }
            runs->advance(count);
            ASSERT_EQ(runs->DelayWritePos(), calls->DelayWritePos()) << "t " << t << " sample " << n;
        }
    }
}

TEST(DelayLine, PositionsWrapTogetherAndClearKeepsThem) {
    // After n samples both positions are at n modulo 88201, the slot written last.
    for (int32_t samples : {0, 100, DelayLine::kLength - 1, DelayLine::kLength, DelayLine::kLength + 1}) {
        auto line = std::make_unique<DelayLine>();
        for (int32_t n = 1; n <= samples; ++n) {
            line->ReadFromReverb(1);
            line->AddToReverb(n);
        }
        const int32_t expected = samples % DelayLine::kLength;
        EXPECT_EQ(line->DelayReadPos(), expected) << samples;
        EXPECT_EQ(line->DelayWritePos(), expected) << samples;
        if (samples > 0) {
            EXPECT_EQ(line->at(expected), samples);
        }
        line->clear();
        EXPECT_EQ(line->DelayReadPos(), expected);
        EXPECT_EQ(line->DelayWritePos(), expected);
        for (int32_t i = 0; i < DelayLine::kLength; ++i) ASSERT_EQ(line->at(i), 0);
    }
}

TEST(DelayLine, TimesBeyondTheLineReadInsideIt) {
    // A time outside 0..88200 reads as the nearest time the line holds.
    for (auto [outside, inside] : {std::pair{-40, 0}, std::pair{1000000, DelayLine::kLength - 1}}) {
        auto a = std::make_unique<DelayLine>(), b = std::make_unique<DelayLine>();
        for (int32_t n = 1; n <= DelayLine::kLength + 50; ++n) {
            ASSERT_EQ(a->ReadFromReverb(outside), b->ReadFromReverb(inside)) << outside << " sample " << n;
            a->AddToReverb(n);
            b->AddToReverb(n);
        }
    }
}

TEST(OutputStages, ShapingInLanesEqualsEachSampleAlone) {
    // The amplifier and the distortion in two lanes and in four (where the processor has them),
    // against amplify then distort one sample at a time: samples at the logarithms' top and past
    // it (computed alone), at the 32-bit ends, 0 and beside it, with the envelope at 0, 1, its top
    // and beyond it; the knob at 0, its ends inside the lanes' range (1 and 1000) and outside it
    // (computed alone), over runs that leave a tail shorter than the lanes.
    struct Sample {
        int32_t v, envOut;
    };
    const int32_t values[] = {0,     1,      -1,     2,      100,        -8192,     32767,     -32768,
                              65535, -65536, 65536,  65537,  -65537,     1 << 20,   INT32_MAX, INT32_MIN,
                              12345, -23456, 131071, -98765, INT32_MIN + 1};
    const int32_t envelopes[] = {0, 1, 16384, 32767, 32768};
    std::vector<Sample> voice;
    for (int32_t env : envelopes)
        for (int32_t v : values) voice.push_back({v, env});
    const int n = static_cast<int>(voice.size());
    ASSERT_NE(n % 4, 0) << "a tail is left";
    const bool avx2 = fourLanesAvailable();
    for (int32_t d : {0, 1, 250, 500, 999, 1000, 1001, -1, 32767}) {
        for (bool four : {false, true}) {
            if (four && !avx2) continue;
            std::vector<int32_t> shaped(n);
            shapeSamples(voice.data(), shaped.data(), n, d, fastmath::sampleLogs(), four);
            for (int i = 0; i < n; ++i)
                EXPECT_EQ(shaped[i], distort(amplify(voice[i].v, voice[i].envOut), d))
                    << "d " << d << " v " << voice[i].v << " envelope " << voice[i].envOut << (four ? " (four)" : "");
        }
    }
}
