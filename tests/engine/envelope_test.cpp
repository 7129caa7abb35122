#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "tests/engine/VoiceFixture.h"

using namespace korvane;
using test::Voice;

namespace {

EnvelopeRates volumeRates(const Engine& e) {
    return {e.VolAttackRate, e.VolDecayRate, e.VolReleaseRate, e.VolSustain};
}

// Steps until the stage leaves `from`; the count of the step that left it.
int stepsIn(uint8_t from, uint8_t& stage, float32& level, const EnvelopeRates& r, int limit = 1000000) {
    for (int n = 1; n <= limit; ++n) {
        stepEnvelope(stage, level, r);
        if (stage != from) return n;
    }
    return -1;
}

}  // namespace

TEST(Envelope, RatesFromTheKnobs) {
    Voice v;
    Engine& e = v.e();
    v.knob(11, 500);
    EXPECT_NEAR(e.VolAttackRate, 234.97, 0.005);
    EXPECT_EQ(e.VolAttackRate, 234.96942138671875f);
    v.knob(11, 3000);
    EXPECT_NEAR(e.VolAttackRate, 0.743, 0.0005);
    v.knob(13, 16384);
    v.knob(12, 1000);  // t = 10 ms exactly
    EXPECT_EQ(e.VolDecayRate, static_cast<float32>(16384.0 / 441.0));
    v.knob(14, 1000);
    EXPECT_EQ(e.VolReleaseRate, static_cast<float32>(16384.0 / 441.0));
    // A sustain change recomputes decay and release without touching their knobs.
    v.knob(13, 32768);
    EXPECT_EQ(e.VolDecayRate, 0.0f);
    EXPECT_EQ(e.VolReleaseRate, static_cast<float32>(32768.0 / 441.0));
    v.knob(17, 0);
    EXPECT_EQ(e.FiltReleaseRate, 0.0f);
    EXPECT_EQ(e.FiltDecayRate, static_cast<float32>(32768.0 / 441.0));  // filter decay knob starts at 1000
}

TEST(Envelope, AttackDecaySustainCascade) {
    Voice v;
    Engine& e = v.e();
    // Attack knob 500: 140 steps to full; with sustain at full the decay ends in the same step.
    uint8_t stage = kAttack;
    float32 level = 0.0f;
    EXPECT_EQ(stepsIn(kAttack, stage, level, volumeRates(e)), 140);
    EXPECT_EQ(stage, kSustain);
    EXPECT_EQ(level, 32768.0f);

    // Decay knob 1000 to sustain 16384: 441 steps, landing on the sustain level exactly.
    v.knob(13, 16384);
    v.knob(12, 1000);
    stage = kDecay;
    level = 32768.0f;
    EXPECT_EQ(stepsIn(kDecay, stage, level, volumeRates(e)), 441);
    EXPECT_EQ(stage, kSustain);
    EXPECT_EQ(level, 16384.0f);

    // Near the top, one step runs attack, decay and sustain.
    stage = kAttack;
    level = 32700.0f;
    EXPECT_EQ(stepEnvelope(stage, level, {1000.0f, 50000.0f, 1.0f, 16384}), 16384);
    EXPECT_EQ(stage, kSustain);
}

TEST(Envelope, SustainChangeAppliesAtOnce) {
    Voice v;
    Engine& e = v.e();
    e.VolEnvStage = kSustain;
    v.e().NewEnvelope();
    EXPECT_EQ(e.VolEnvOut, 32768);
    EXPECT_EQ(e.ModSource[kModVolEnv], 0) << "VOL ENV + is 0 through the sustain";
    v.knob(13, 1000);
    v.e().NewEnvelope();
    EXPECT_EQ(e.VolEnvOut, 1000);
    EXPECT_EQ(e.ModSource[kModVolEnv], 0);
}

TEST(Envelope, ReleaseStartsFromTheCurrentLevel) {
    Voice v;
    Engine& e = v.e();
    v.knob(13, 16384);
    v.knob(14, 1000);  // 16384 / 441 per sample
    for (int i = 0; i < 50; ++i) e.NewEnvelope();
    ASSERT_EQ(e.VolEnvStage, kAttack);
    e.ReleaseNote();  // during the attack
    float32 level = e.VolEnvLevel;
    const float32 rate = e.VolReleaseRate;
    int steps = 0;
    while (e.VolEnvLevel > 0.0f) {
        e.NewEnvelope();
        level = static_cast<float32>(static_cast<extended>(level) - rate);
        if (level < 0.0f) level = 0.0f;
        ASSERT_EQ(e.VolEnvLevel, level) << "step " << steps;
        ++steps;
    }
    EXPECT_EQ(e.VolEnvStage, kRelease);
    EXPECT_EQ(e.VolEnvOut, 0);
    EXPECT_EQ(e.ModSource[kModVolEnv], -16384);
    EXPECT_EQ(e.ModSource[kModVolEnvNeg], 16384);
    // From 50 x 234.97 = 11748 down at 16384 / 441 per sample: 317 steps.
    EXPECT_EQ(steps, 317);
}

TEST(Envelope, FilterReleaseWithSustainZeroHolds) {
    Voice v;
    Engine& e = v.e();
    v.knob(17, 0);
    for (int i = 0; i < 30; ++i) e.NewEnvelope();
    e.ReleaseNote();
    const float32 level = e.FiltEnvLevel;
    ASSERT_GT(level, 0.0f);
    for (int i = 0; i < 100; ++i) e.NewEnvelope();
    EXPECT_EQ(e.FiltEnvLevel, level);
    EXPECT_EQ(e.ModSource[kModFiltEnv], e.FiltEnvOut);
    EXPECT_EQ(e.ModSource[kModFiltEnvNeg], -e.FiltEnvOut);
}

// The render loop runs the envelopes a run of samples at a time, each stage as its own loop:
// the same outputs, stage and level, bit for bit, as one step after the other, across every
// change of stage (at a run's first and last sample and within one step).
TEST(Envelope, ARunOfSamplesIsOneStepAfterTheOther) {
    struct Case {
        const char* name;
        uint8_t stage;
        float32 level;
        EnvelopeRates rates;
        int n;
    };
    const Case cases[] = {
        {"attack into decay into sustain", kAttack, 0.0f, {234.96942f, 37.15f, 5.0f, 16384}, 1400},
        {"attack, decay and sustain in one step", kAttack, 32700.0f, {1000.0f, 50000.0f, 1.0f, 16384}, 3},
        {"attack ending on the first sample", kAttack, 32767.5f, {1.0f, 3.0f, 1.0f, 0}, 5},
        {"attack ending on the last sample", kAttack, 32768.0f - 40.0f, {10.0f, 1.0f, 1.0f, 100}, 4},
        {"decay landing on the sustain level", kDecay, 32768.0f, {1.0f, 16384.0f / 441.0f, 1.0f, 16384}, 500},
        {"decay with sustain at the top", kDecay, 32768.0f, {1.0f, 0.0f, 1.0f, 32768}, 3},
        {"sustain", kSustain, 123.0f, {1.0f, 1.0f, 1.0f, 20000}, 7},
        {"release to zero", kRelease, 300.0f, {1.0f, 1.0f, 7.3f, 20000}, 60},
        {"release with rate 0", kRelease, 300.5f, {1.0f, 1.0f, 0.0f, 0}, 4},
        // A release resting at 0 stays there; -0 first becomes +0; a negative rate (no knob gives
        // one) climbs from 0.
        {"release at 0", kRelease, 0.0f, {1.0f, 1.0f, 7.3f, 0}, 5},
        {"release at -0", kRelease, -0.0f, {1.0f, 1.0f, 7.3f, 0}, 5},
        {"release at -0 with rate 0", kRelease, -0.0f, {1.0f, 1.0f, 0.0f, 0}, 5},
        {"release with a negative rate", kRelease, 0.0f, {1.0f, 1.0f, -2.5f, 0}, 5},
        {"no stage", 9, 1234.5f, {1.0f, 1.0f, 1.0f, 0}, 3},
        {"no samples", kAttack, 10.0f, {1.0f, 1.0f, 1.0f, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t stage = c.stage, runStage = c.stage;
        float32 level = c.level, runLevel = c.level;
        std::vector<int32_t> expected, run(c.n, INT32_MIN);
        for (int i = 0; i < c.n; ++i) expected.push_back(stepEnvelope(stage, level, c.rates));
        runEnvelope(runStage, runLevel, c.rates, c.n, [&run](int i, int32_t out) { run[i] = out; });
        EXPECT_EQ(run, expected);
        EXPECT_EQ(runStage, stage);
        EXPECT_EQ(std::bit_cast<uint32_t>(runLevel), std::bit_cast<uint32_t>(level));
    }
}
