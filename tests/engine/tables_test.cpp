#include <gtest/gtest.h>

#include "tests/engine/VoiceFixture.h"

using namespace korvane;

TEST(EngineRandom, FirstValuesFromStateZero) {
    EngineRandom r;
    // s := s x 134775813 + 1; result (s x n) >> 32.
    EXPECT_EQ(r(65536), 0u);
    // The state advances before the result is taken, so state 0 returns (1 x 65536) >> 32 = 0 and
    // the next call sees 134775814 (0x08088406), whose top 16 bits are 2056.
    EXPECT_EQ(r.state(), 1u);
    EXPECT_EQ(r(65536), 2056u);
    EXPECT_EQ(r.state(), 0x08088406u);
    // The range scales the whole state: 0xDC6DAC1F would give 56429 for 65536 but gives 56428 for
    // 65535. The range never enters the state.
    EXPECT_EQ(r(65535), 56428u);
    EXPECT_EQ(r.state(), 0xDC6DAC1Fu);
    EXPECT_EQ(r(65534), 13275u);
    EXPECT_EQ(r(1), 0u);
}

TEST(WaveTables, EnginesShareTheTablesAndDrawAsIfEachFilledItsOwn) {
    // Filled from the first state, the tables are one shared set, and the random source ends
    // where drawing the noise (one value per entry) would have left it; from any other state an
    // engine fills its own, with that state's noise. Before filling, every entry is 0.
    auto stateAfterNoise = [](uint32_t state) {
        EngineRandom r;
        r.setState(state);
        for (int i = 0; i < WaveTables::kSize; ++i) r(65536);
        return r.state();
    };
    auto same = [](const WaveTables& x, const WaveTables& y, int t) {
        return std::equal(x.table(t), x.table(t) + WaveTables::kSize, y.table(t));
    };
    WaveTables empty;
    for (int t = 0; t < WaveTables::kTables; ++t)
        for (uint32_t i : {0u, 1u, 16384u, 32767u}) EXPECT_EQ(empty.entry(t, i), 0) << t << " " << i;

    EngineRandom ra, rb;
    WaveTables a, b;
    a.do_sine_table(ra);
    b.do_sine_table(rb);
    EXPECT_EQ(a.table(0), b.table(0));
    EXPECT_EQ(ra.state(), stateAfterNoise(0));
    EXPECT_EQ(rb.state(), stateAfterNoise(0));

    EngineRandom rc, rd;
    rc.setState(12345);
    rd.setState(12345);
    WaveTables c, d;
    c.do_sine_table(rc);
    d.do_sine_table(rd);
    EXPECT_NE(c.table(0), a.table(0));
    EXPECT_EQ(rc.state(), stateAfterNoise(12345));
    EXPECT_TRUE(same(c, d, 3));
    EXPECT_FALSE(same(a, c, 3));
    for (int t : {0, 1, 2, 4, 5}) EXPECT_TRUE(same(a, c, t)) << t;
}

TEST(Engine, KeepsLittleOfItsOwnBeyondItsDelayLine) {
    // What every engine computes alike (the wave tables, the distortion's logarithms) is shared,
    // so that many engines in one host do not crowd each other out of the processor's caches.
    EXPECT_LE(sizeof(Engine) - sizeof(DelayLine), 512u * 1024u);
}

TEST(WaveTables, EntriesAtTheirEdges) {
    EngineRandom random;
    WaveTables t;
    t.do_sine_table(random);
    struct Case {
        int table;
        uint32_t index;
        int32_t value;
    } cases[] = {
        {0, 0, 0},
        {0, 8192, 32767},
        {0, 16384, 0},
        {0, 24576, -32767},
        {1, 0, 32767},
        {1, 16383, 32767},
        {1, 16384, -32767},
        {1, 32767, -32767},
        {2, 0, 32767},
        {2, 8192, 16384},
        {2, 16384, 0},
        {2, 32767, -32765},  // 16383.5 -> 16384
        {4, 0, -32767},
        {4, 16383, 32763},
        {4, 16384, 32767},
        {4, 32767, -32763},
        {5, 0, 32767},
        {5, 4095, 32767},
        {5, 4096, -32767},
        {5, 32767, -32767},
        // The noise table's draws are the generator's first: r = 0, 2056, 56429, 13276.
        {3, 0, -32767},
        {3, 1, -30711},
        {3, 2, 23660},
        {3, 3, -19491},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.entry(c.table, c.index), c.value) << "table " << c.table << " index " << c.index;
    // Since the state depends only on how many draws were made, equal states prove the count was
    // 32768. More or fewer draws would shift every later random value.
    EXPECT_EQ(random.state(), [] {
        EngineRandom r;
        for (int i = 0; i < 32768; ++i) r(65536);
        return r.state();
    }()) << "one draw per index";
}

TEST(InitGlobal, StartValues) {
    test::Voice voice;
    Engine& e = voice.e();
    EXPECT_EQ(e.Osc1Freq, 5.0L);
    EXPECT_EQ(e.Osc2Freq, 5.0L);
    EXPECT_EQ(e.PrevOsc2Freq, 5.0L);
    EXPECT_EQ(e.VolEnvStage, kAttack);
    EXPECT_EQ(e.FiltEnvStage, kAttack);
    EXPECT_EQ(e.VolEnvLevel, 0.0f);
    EXPECT_FALSE(e.StretchActive);
    EXPECT_TRUE(e.StretchFirstNote);
    // What DisplayInit derives from the start positions.
    EXPECT_EQ(e.Osc1Wave, 2);
    EXPECT_EQ(e.Osc2Wave, 2);
    EXPECT_EQ(e.Osc1OctaveMul, 1.0f);
    EXPECT_EQ(e.Osc2SemitoneMul, 1.0f);
    EXPECT_EQ(e.Osc1DetuneHz, 0.0f);
    EXPECT_EQ(e.LFO1Wave, 0);
    // Knob 23 starts at 1. An exponential sweep from 0.1 to 10 over 2000 steps gives 0.1 x
    // 100^(1/2000) = 0.10023; a linear one would give about 0.105 and fail the tolerance.
    EXPECT_NEAR(e.LFO1Rate, 0.1002, 0.0001);
    EXPECT_EQ(e.FilterType, 1);
    EXPECT_EQ(e.GlideTime, 1);
    EXPECT_EQ(e.VolSustain, 32768);
    EXPECT_EQ(e.VolDecayRate, 0.0f);
    EXPECT_EQ(e.FiltDecayRate, 0.0f);
}

TEST(ApplyKnob, ComputedParameters) {
    test::Voice voice;
    Engine& e = voice.e();
    voice.knob(1, -3);
    EXPECT_EQ(e.Osc1OctaveMul, 0.125f);
    voice.knob(4, 3);
    EXPECT_EQ(e.Osc2OctaveMul, 8.0f);
    voice.knob(2, 12);
    EXPECT_EQ(e.Osc1SemitoneMul, 2.0f);
    voice.knob(5, 7);
    EXPECT_EQ(e.Osc2SemitoneMul, static_cast<float32>(1.4983070768766815));  // 2^(7/12)
    voice.knob(3, -50);
    EXPECT_EQ(e.Osc1DetuneHz, -5.0f);
    voice.knob(6, 3);
    EXPECT_EQ(e.Osc2DetuneHz, 0.3f);
    voice.knob(23, 0);
    EXPECT_EQ(e.LFO1Rate, 0.1f);
    voice.knob(24, 2000);
    EXPECT_EQ(e.LFO2Rate, 10.0f);
    // Knob positions are not table numbers: position 2 selects table 5 for an oscillator but table
    // 2 for an LFO.
    const int32_t oscWaves[5] = {1, 2, 5, 4, 0}, lfoWaves[5] = {0, 4, 2, 1, 5};
    for (int pos = 0; pos < 5; ++pos) {
        voice.knob(29, pos);
        voice.knob(34, pos);
        EXPECT_EQ(e.Osc1Wave, oscWaves[pos]);
        EXPECT_EQ(e.LFO2Wave, lfoWaves[pos]);
    }
    // A position stored around the knob is held to the knob's range.
    voice.knob(30, 9);
    EXPECT_EQ(e.Osc2Wave, 0);
    voice.knob(41, 0);
    EXPECT_EQ(e.GlideTime, 1);
}

TEST(SetSelector, RowsAndRingMapping) {
    test::Voice voice;
    Engine& e = voice.e();
    e.setSelector(1, 3);
    e.setSelector(2, 4);
    e.setSelector(3, 10);
    e.setSelector(4, 11);
    e.setSelector(5, 9);
    e.setSelector(6, 7);
    EXPECT_EQ(e.ModSelOsc1FM, 3);
    EXPECT_EQ(e.ModSelOsc1PWM, 4);
    EXPECT_EQ(e.ModSelOsc2FM, 10);
    EXPECT_EQ(e.ModSelOsc2PWM, 11);
    EXPECT_EQ(e.ModSelMixer, 9);
    EXPECT_EQ(e.ModSelCutoff, 7);
    // Rows 1 to 6 store the item number as it is, while row 8 has its own shorter list, translated
    // to source numbers: item 3 becomes source 10.
    const int32_t ring[6] = {0, 1, 3, 10, 11, 9};
    for (int i = 0; i < 6; ++i) {
        e.setSelector(8, i);
        EXPECT_EQ(e.RingModSource, ring[i]);
    }
    e.setSelector(1, -1);  // no selection
    EXPECT_EQ(e.ModSelOsc1FM, 0);
}
