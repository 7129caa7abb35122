#include <gtest/gtest.h>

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
