#include "engine/Filter.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace korvane;

namespace {

FilterInputs inputs(int32_t cutoff, int32_t resonance = 1) {
    FilterInputs in{};
    in.cutoffKnob = cutoff;
    in.resonanceKnob = resonance;
    in.osc1Freq = 440.0L;
    in.filterType = 1;
    return in;
}

float32 fromBits(uint32_t bits) {
    float32 f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

}  // namespace

TEST(Filter, CutoffSumAndLimits) {
    struct Case {
        int32_t knob, track, envMod, filtEnvOut, matrixAmount, matrixSource;
        extended osc1Freq, cutoff;
    } cases[] = {
        {999, 0, 0, 0, 0, 0, 440, 9990},            // 14985 -> 9990
        {1, 0, 0, 0, 0, 0, 440, 50},                // 15 -> 50
        {1, 0, 0, 0, 127, 0, 440, 2495.46875L},     // "None" still adds 127/128 x 2500
        {1, 0, 0, 0, 127, 32768, 440, 4975.9375L},  // the source's top adds 127/128 x 5000
        {1, 0, 0, 0, 127, -32768, 440, 50},
        {1, 128, 0, 0, 0, 0, 440, 15 + 2765},           // Round(2 pi 440)
        {1, 64, 0, 0, 0, 0, 220.5L, 15 + 693},          // Round(pi 220.5) = Round(692.72)
        {1, 0, 64, 32768, 0, 0, 440, 15 + 6400},        // 32768 x 64 / 32768 x 100
        {1, 0, 1, 100, 0, 0, 440, 50},                  // 15.3 -> 50
        {666, 128, 0, 0, 0, 0, 0.8L, 9995},             // + Round(5.03): 9990..9999.99 pass unchanged
        {666, 128, 0, 0, 0, 0, 1.6L, 9990},             // + Round(10.05): 10000 -> 9990
        {999, 128, 64, 32768, 127, 32768, 3520, 9990},  // far beyond 20000
    };
    for (const Case& c : cases) {
        LowPassFilter f;
        FilterInputs in = inputs(c.knob);
        in.trackKnob = c.track;
        in.envModKnob = c.envMod;
        in.filtEnvOut = c.filtEnvOut;
        in.matrixAmount = c.matrixAmount;
        in.matrixSource = c.matrixSource;
        in.osc1Freq = c.osc1Freq;
        EXPECT_EQ(f.cutoff(in), c.cutoff) << "knob " << c.knob << " track " << c.track;
    }
}

TEST(Filter, Coefficients) {
    struct Case {
        int32_t knob, resonance;
        extended osc1Freq;
        int32_t track;
        float32 f, g, q;
    } cases[] = {
        {999, 1, 440, 0, 0.999f, fromBits(0x3A831200), fromBits(0x3F802131)},
        {1, 1, 440, 0, 0.005f, 0.995f, fromBits(0x3B0366BD)},
        // 990 + Round(2 pi 1.6) = 1000 Hz: f 0.1, g 0.9, q (1/0.9 + 1) x 0.5 = 1.0556.
        {66, 500, 1.6L, 128, 0.1f, 0.9f, fromBits(0x3F871C72)},
    };
    for (const Case& c : cases) {
        LowPassFilter f;
        FilterInputs in = inputs(c.knob, c.resonance);
        in.osc1Freq = c.osc1Freq;
        in.trackKnob = c.track;
        f.process(0, in);
        EXPECT_EQ(f.FilterF, c.f) << "knob " << c.knob;
        EXPECT_EQ(f.FilterOneMinusF, c.g) << "knob " << c.knob;
        EXPECT_EQ(f.FilterFeedback, c.q) << "knob " << c.knob;
    }
}

TEST(Filter, FirstSampleOfAStep) {
    // From rest, a full-scale step enters as 0.5: stage 1 = 0.5 f, stage 2 = f x stage 1, ...
    for (const int32_t type : {0, 1}) {
        LowPassFilter f;
        if (type == 0) f.FilterStage3 = 0.25f;  // left over from an earlier 4-pole spell
        FilterInputs in = inputs(999);
        in.filterType = type;
        EXPECT_EQ(f.process(32768, in), type == 0 ? 16351 : 16319);
        EXPECT_EQ(f.FilterStage1, 0.999f / 2);
        if (type == 0) {
            EXPECT_EQ(f.FilterStage3, 0.25f) << "2-pole leaves stages 3 and 4 alone";
        }
    }
}

TEST(Filter, ArithmeticFailureGivesFullScaleWithTheLastValuesSign) {
    struct Case {
        const char* what;
        int32_t type, knob, resonance, v;
        float32 s1, s2, s4;
        int32_t out;
        bool storesDone;  // whether stages 1 and 2 were stored
    } cases[] = {
        {"stage 1 too large, x < 0", 1, 999, 950, -1000, 3e38f, 0, 0, -32768, false},
        {"stage 1 too large, x > 0", 1, 999, 950, 1000, 3e38f, 0, 0, 32768, false},
        {"stage 1 too large, x = 0", 0, 999, 950, 0, -3e38f, 0, 0, 32768, false},
        {"2-pole output beyond 32 bits: y decides", 0, 1, 1, -1000, 0, 1e6f, 0, 32768, true},
        {"4-pole output beyond 32 bits: y of stage 4", 1, 1, 1, 1000, 0, 0, -1e6f, -32768, true},
    };
    for (const Case& c : cases) {
        LowPassFilter f;
        f.FilterStage1 = c.s1;
        f.FilterStage2 = c.s2;
        f.FilterStage4 = c.s4;
        FilterInputs in = inputs(c.knob, c.resonance);
        in.filterType = c.type;
        for (int n = 0; n < 3; ++n) {  // the state stays failing; each sample is caught alone
            const float32 s1 = f.FilterStage1;
            EXPECT_EQ(f.process(c.v, in), c.out) << c.what;
            if (c.storesDone) {
                EXPECT_NE(f.FilterStage1, s1) << c.what;
            } else {
                EXPECT_EQ(f.FilterStage1, s1) << c.what << ": the failing store does not happen";
            }
        }
    }
}

// Noise at -24405 on the cut-off with amount 2, env-mod 1 at a filter envelope of 10 and the
// cut-off knob at 666 give 9999.99999046 Hz: f rounds to 1, g to 0, q to infinity. With equal
// first stages the feedback is 0 x infinity; that sample fails like an overflow, and the
// filter plays on once the cut-off moves.
TEST(Filter, InvalidResultFailsTheSampleAndLeavesTheStages) {
    for (int32_t type : {0, 1}) {
        LowPassFilter f;
        FilterInputs in = inputs(666, 500);
        in.filterType = type;
        in.trackKnob = 0;
        in.envModKnob = 1;
        in.filtEnvOut = 10;
        in.matrixAmount = 2;
        in.matrixSource = -24405;
        for (int32_t v : {1000, -1000}) {
            EXPECT_EQ(f.process(v, in), v > 0 ? 32768 : -32768) << type;
            EXPECT_EQ(f.FilterOneMinusF, 0.0f);
            EXPECT_EQ(f.FilterStage1, 0.0f);
            EXPECT_EQ(f.FilterStage2, 0.0f);
        }
        LowPassFilter fresh;
        FilterInputs open = inputs(500);
        open.filterType = type;
        EXPECT_EQ(f.process(20000, open), fresh.process(20000, open)) << type;
        EXPECT_EQ(f.FilterStage2, fresh.FilterStage2) << type;
    }
}
