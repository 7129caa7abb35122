// The render loop's steps, one sample at a time: increments, limits, oscillators, sync, LFOs,
// which sample's source values each destination sees, and the output chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/SampleOps.h"
#include "tests/engine/VoiceFixture.h"

using namespace korvane;
using test::phaseAt;
using test::Voice;

namespace {

// Round(f x 2^30 / 44100) for an f that is n / 2^s exactly.
int64_t incrementOf(int64_t numerator, int shift) { return roundDiv(numerator << (30 - shift), 44100); }

}  // namespace

TEST(RenderLoop, PhaseIncrementsAndFrequencyLimits) {
    struct Case {
        extended freq;
        int32_t octave, semitone;
        int64_t increment;
    } cases[] = {
        {440.0L, 0, 0, 10713070},
        {3520.0L, 3, 12, incrementOf(20000, 0)},          // 112640 Hz plays at 20000 Hz
        {2500.0L, 3, 0, incrementOf(20000, 0)},           // exactly 20000 passes
        {2499.9375L, 3, 0, incrementOf(39999, 1)},        // 19999.5 Hz
        {16.4282726625097L, -3, -12, incrementOf(5, 0)},  // 1.03 Hz plays at 5 Hz
        {5.0L, 0, 0, incrementOf(5, 0)},
    };
    for (const Case& c : cases) {
        Voice v;
        v.knob(1, c.octave);
        v.knob(2, c.semitone);
        v.knob(4, c.octave);
        v.knob(5, c.semitone);
        v.e().PlayNote(c.freq, c.freq);  // before the first buffer: no glide, phases at 0
        v.sample();
        EXPECT_EQ(v.e().Osc1Phase, c.increment) << "f " << static_cast<double>(c.freq);
        EXPECT_EQ(v.e().Osc2Phase, c.increment) << "f " << static_cast<double>(c.freq);
    }
    // LFO increments: 10 Hz and 1 Hz.
    Voice v;
    v.knob(23, 2000);
    v.knob(24, 1000);
    v.sample();
    EXPECT_EQ(v.e().LFO1Phase, incrementOf(10, 0));
    EXPECT_EQ(v.e().LFO1Phase, 243479);  // 243478.87
    EXPECT_EQ(v.e().LFO2Phase, incrementOf(1, 0));
}

TEST(RenderLoop, PulseWidthLimitsAndModulation) {
    struct Case {
        int osc;
        int32_t knob, source, amount;
        uint32_t index;
        int32_t out;
    } cases[] = {
        {1, 327, 0, 0, 3277, 32767},
        {1, 327, 0, 0, 3278, -32767},  // osc 1's floor is 3277
        {1, 16384, 0, 0, 16384, 32767},
        {1, 16384, 0, 0, 16385, -32767},
        {1, 29491, 32767, 127, 29491, 32767},
        {1, 29491, 32767, 127, 29492, -32767},  // ceiling
        {1, 5000, -32768, 127, 3277, 32767},
        {1, 5000, -32768, 127, 3278, -32767},  // 2968 -> 3277
        {1, 10000, 3072, 1, 10002, 32767},
        {1, 10000, 3072, 1, 10003, -32767},  // Round(1.5) = 2
        {1, 10000, 1024, 1, 10000, 32767},
        {1, 10000, 1024, 1, 10001, -32767},  // Round(0.5) = 0
        // Osc 2's floor of 327 lies below what its knob (from 3277) and the modulation
        // (at most -2032) can reach: the narrowest width is 1245.
        {2, 3277, -32768, 127, 1245, 32767},
        {2, 3277, -32768, 127, 1246, -32767},
        {2, 3277, 0, 0, 3277, 32767},
        {2, 3277, 0, 0, 3278, -32767},
        {2, 29491, 32767, 127, 29491, 32767},
        {2, 29491, 32767, 127, 29492, -32767},
    };
    for (const Case& c : cases) {
        Voice v;
        Engine& e = v.e();
        v.knob(c.osc == 1 ? 29 : 30, test::kOscPulse);
        v.knob(c.osc == 1 ? 7 : 8, c.knob);
        v.knob(c.osc == 1 ? 36 : 38, c.amount);
        e.setSelector(c.osc == 1 ? 2 : 4, kModLfo1);
        e.ModSource[kModLfo1] = c.source;  // as the previous sample left it
        (c.osc == 1 ? e.Osc1Phase : e.Osc2Phase) = phaseAt(c.index);
        v.sample();
        EXPECT_EQ(e.ModSource[c.osc == 1 ? kModOsc1 : kModOsc2], c.out)
            << "osc " << c.osc << " knob " << c.knob << " source " << c.source << " index " << c.index;
    }
}

TEST(RenderLoop, HardSync) {
    const uint32_t inc = 10713070;  // 440 Hz
    struct Case {
        bool sync;
        uint32_t osc1Before, osc1After, osc2After;
    } cases[] = {
        {true, 0x3FFFFFFF - inc + 5, 0, 0},  // overshoot dropped, osc 2 restarts
        {true, 0x3FFFFFFF - inc, 0, 0},      // landing on 0x3FFFFFFF counts as the end
        {true, 0x3FFFFFFF - inc - 1, 0x3FFFFFFE, 1000 + inc},
        {false, 0x3FFFFFFF - inc + 5, 4, 1000 + inc},  // free running keeps the overshoot
    };
    for (const Case& c : cases) {
        Voice v;
        v.panel.LEDButton2 = c.sync;
        v.e().PlayNote(440.0L, 440.0L);
        v.e().Osc1Phase = c.osc1Before;
        v.e().Osc2Phase = 1000;
        v.sample();
        EXPECT_EQ(v.e().Osc1Phase, c.osc1After) << "sync " << c.sync << " from " << c.osc1Before;
        EXPECT_EQ(v.e().Osc2Phase, c.osc2After) << "sync " << c.sync << " from " << c.osc1Before;
    }
}

TEST(RenderLoop, LfoWrapDrawsTheHeldValue) {
    Voice v;
    Engine& e = v.e();
    v.knob(33, test::kLfoRandom);
    v.knob(34, test::kLfoSine);  // the draw happens at every cycle end, whatever the wave
    v.knob(23, 2000);            // 10 Hz: 243479 per sample
    v.knob(24, 2000);
    v.samples(4409);
    EXPECT_EQ(e.LFO1Random, 0);
    EXPECT_EQ(e.LFO2Random, 0);
    EXPECT_EQ(e.LFO1Phase, 4409 * 243479);

    for (int cycle = 1; cycle <= 2; ++cycle) {
        // Sample 4410 x cycle ends the cycle: after its noise draw, LFO 1 draws, then LFO 2.
        EngineRandom r = e.random;
        r(65535);
        const int32_t held1 = static_cast<int32_t>(r(65534)) - 32767;
        const int32_t held2 = static_cast<int32_t>(r(65534)) - 32767;
        const int32_t before = e.LFO1Random;
        v.sample();
        EXPECT_EQ(e.ModSource[kModLfo1], before) << "the sample itself read the old value";
        EXPECT_EQ(e.LFO1Random, held1);
        EXPECT_EQ(e.LFO2Random, held2);
        EXPECT_EQ(e.LFO1Phase, cycle * (4410 * 243479 - (1 << 30)));
        v.sample();
        EXPECT_EQ(e.ModSource[kModLfo1], held1);
        EXPECT_EQ(e.ModSource[kModLfo1Neg], -held1);
        v.samples(4408);
        EXPECT_EQ(e.LFO1Random, held1) << "held for the whole cycle";
    }
}

TEST(Freshness, PulseWidthSeesThisSamplesOsc1AndLastSamplesOsc2) {
    // Osc 2's width from OSC1: step 5 has just stored this sample's oscillator 1.
    {
        Voice v;
        Engine& e = v.e();
        v.knob(29, test::kOscSquare);
        v.knob(30, test::kOscPulse);
        v.knob(8, 3277);
        v.knob(38, 127);
        e.setSelector(4, kModOsc1);
        e.ModSource[kModOsc1] = 32767;  // last sample's osc 1 would give width 5309
        e.Osc1Phase = phaseAt(16384);   // this sample's is -32767: width 1245
        e.Osc2Phase = phaseAt(3000);
        v.sample();
        EXPECT_EQ(e.ModSource[kModOsc1], -32767);
        EXPECT_EQ(e.ModSource[kModOsc2], -32767);
    }
    // Osc 1's width from OSC2 can only see the previous sample's oscillator 2.
    {
        Voice v;
        Engine& e = v.e();
        v.knob(29, test::kOscPulse);
        v.knob(30, test::kOscSquare);
        v.knob(7, 3277);
        v.knob(36, 127);
        e.setSelector(2, kModOsc2);
        e.ModSource[kModOsc2] = 32767;  // width 5309
        e.Osc2Phase = phaseAt(16384);   // this sample's osc 2 would give 1245
        e.Osc1Phase = phaseAt(4000);
        v.sample();
        EXPECT_EQ(e.ModSource[kModOsc2], -32767);
        EXPECT_EQ(e.ModSource[kModOsc1], 32767);
    }
}

TEST(Freshness, FrequencyModulationSeesLastSamplesSource) {
    Voice v;
    Engine& e = v.e();
    v.knob(30, test::kOscSquare);
    v.knob(35, 511);
    e.setSelector(1, kModOsc2);
    e.PlayNote(440.0L, 440.0L);
    e.ModSource[kModOsc2] = 32767;  // last sample: almost an octave up
    e.Osc2Phase = phaseAt(16384);   // this sample's osc 2 would be an octave down
    v.sample();
    EXPECT_EQ(e.Osc1Phase, roundEven(440.0L * fmFactor(32767, 511) * 1073741824.0L / 44100.0L));
    EXPECT_GT(e.Osc1Phase, 21400000u);
}

TEST(Freshness, MixerAndRingSeeThisSamplesNoiseAndLastSamplesLfo) {
    struct Case {
        int ringCombo;    // 0: ring off; else the ComboBox8 item
        int mixerSource;  // ModSource index for the mixer row
    } cases[] = {{0, kModNoise}, {0, kModLfo1}, {5, kModNone}};
    for (const Case& c : cases) {
        Voice v;
        Engine& e = v.e();
        v.knob(29, test::kOscSquare);
        v.knob(30, test::kOscSquare);
        v.knob(33, test::kLfoSquare);    // this sample's LFO 1: +32767 at phase 0
        e.Osc2Phase = phaseAt(16384);    // s1 = +32767, s2 = -32767
        e.ModSource[kModNoise] = 20000;  // stale values the destinations must not use
        e.ModSource[kModLfo1] = -16000;  // ... or must, for the LFO
        e.setSelector(5, c.mixerSource);
        v.knob(39, 127);
        v.knob(9, c.ringCombo ? 0 : 16384);
        if (c.ringCombo) {
            e.setSelector(8, c.ringCombo);
            v.knob(10, 32767);
        }
        EngineRandom r = e.random;
        const int32_t noise = static_cast<int32_t>(r(65535)) - 32768;
        int32_t expected;
        if (c.ringCombo) {
            expected = Ringmod(32767, noise, 32767);  // Round(32767 x noise / 32768)
        } else {
            const int32_t source = c.mixerSource == kModNoise ? noise : -16000;
            const int32_t amount = static_cast<int32_t>(
                std::clamp<int64_t>(roundDiv(int64_t{source} * 127, 128) + 16384, 0, 32767));
            expected = 32767 - 2 * amount;  // mix(32767, -32767, amount)
        }
        EXPECT_EQ(v.filterInputOfNextSample(), expected)
            << "ring " << c.ringCombo << " mixer source " << c.mixerSource;
        EXPECT_EQ(e.ModSource[kModNoise], noise);
    }
    // The noise level mixes in the same noise value.
    Voice v;
    v.knob(31, 32767);
    EngineRandom r = v.e().random;
    EXPECT_EQ(v.filterInputOfNextSample(), static_cast<int32_t>(r(65535)) - 32768);
}

TEST(Freshness, CutoffSeesThisSamplesLfoAndLastSamplesFilterEnvelope) {
    Voice v;
    Engine& e = v.e();
    v.knob(19, 1);
    v.knob(21, 64);
    v.knob(40, 127);
    v.knob(33, test::kLfoSquare);
    e.setSelector(6, kModLfo1);
    e.ModSource[kModLfo1] = -32767;  // last sample's value would leave the cut-off at its floor
    v.sample();
    const float32 m = static_cast<float32>(127.0L / 128.0L * ((32767.0L + 32768.0L) / 65536.0L));
    EXPECT_EQ(e.filter.FilterF, static_cast<float32>((15.0L + m * 5000.0L) * 0.0001L));
    EXPECT_EQ(e.filter.FiltEnvMod, 0.0L) << "the envelope had not moved before this sample";
    const int32_t env = e.FiltEnvOut;
    EXPECT_GT(env, 0);
    v.sample();
    EXPECT_EQ(e.filter.FiltEnvMod, env * (64.0L / 32768.0L));
}

TEST(RenderLoop, OutputChainFromAFullScaleFilter) {
    // An overflowing filter gives exactly +-32768 (sign of its input), which makes the
    // amplifier, distortion, volume and limit computable by hand.
    struct Case {
        uint32_t osc1Index;  // 0: +32767 in, 16384: -32767 in
        bool fullEnvelope;   // sustain at 32768, or the first attack step (VolEnvOut 235)
        int32_t volume, distortion, out;
    } cases[] = {
        {0, true, 32768, 0, 32767},       // 32769 limited
        {16384, true, 32768, 0, -32767},  // -32769 limited to -32767, not -32768
        {0, true, 16384, 0, 16384},       // 16384.5 truncated
        {0, true, 0, 0, 0},
        {16384, false, 16384, 0, -117},  // Round(-235.007) = -235, halved toward zero
        {0, false, 16384, 0, 117},
        {0, false, 32768, 500, 2775},  // Round(sqrt(235 x 32768)) = Round(2774.98)
        {16384, false, 32768, 500, -2775},
    };
    for (const Case& c : cases) {
        Voice v;
        Engine& e = v.e();
        v.knob(29, test::kOscSquare);
        v.knob(9, 0);
        v.knob(19, 999);
        v.knob(20, 950);
        v.knob(25, c.volume);
        v.knob(42, c.distortion);
        if (c.fullEnvelope) e.VolEnvStage = kSustain;
        e.filter.FilterStage1 = 3e38f;
        e.Osc1Phase = phaseAt(c.osc1Index);
        EXPECT_EQ(v.sample(), c.out) << "index " << c.osc1Index << " volume " << c.volume << " distortion "
                                     << c.distortion;
        EXPECT_EQ(e.filter.FilterStage1, 3e38f);
    }
}

namespace {

// A step tick that records what it finds and starts a note, as the sequencer's does.
struct RecordingClock : SequencerClock {
    explicit RecordingClock(Engine& e) : engine(e) {}
    void MMHiTimer1Timer() override {
        stageAtTick.push_back(engine.VolEnvStage);
        engine.StepSampleCount = 0;
        engine.PlayNote(880.0L, 880.0L);
    }
    Engine& engine;
    std::vector<uint8_t> stageAtTick;
};

}  // namespace

TEST(StepClock, GateIsTestedBeforeTheTick) {
    struct Case {
        int32_t gate, step, slider;
        bool internal, stretch;
        int releaseSample;  // 0: never released
    } cases[] = {
        {5, 10, 16384, true, false, 5},
        {10, 10, 16384, true, false, 10},  // released in the tick's sample, just before the tick
        {11, 10, 16384, true, false, 0},   // a longer gate never releases
        {5, 10, kGateMax, true, false, 0},
        {5, 10, 16384, false, false, 0},  // "External (MIDI)"
        {5, 10, 16384, true, true, 0},    // a stretched step holds the note
    };
    for (const Case& c : cases) {
        Voice v;
        Engine& e = v.e();
        RecordingClock clock(e);
        e.setClock(&clock);
        v.panel.GateSlider1 = c.slider;
        v.panel.RadioButton1 = c.internal;
        e.StretchActive = c.stretch;
        e.GateSamples = c.gate;
        e.StepSamples = c.step;
        e.PlayNote(440.0L, 440.0L);
        int released = 0;
        for (int n = 1; n <= 10; ++n) {
            v.sample();
            if (released == 0 && (e.VolEnvStage == kRelease ||
                                  (clock.stageAtTick.size() == 1 && clock.stageAtTick[0] == kRelease)))
                released = n;
        }
        EXPECT_EQ(released, c.releaseSample) << "gate " << c.gate << " slider " << c.slider;
        ASSERT_EQ(clock.stageAtTick.size(), 1u) << "one tick at the 10th sample";
        EXPECT_EQ(e.StepSampleCount, 0);
    }
}

// A whole buffer counts the steps as single samples do: the gate released once per step (a
// gate of 0 just after each tick), every tick at its sample.
TEST(StepClock, ABufferCountsStepsAsSingleSamplesDo) {
    for (const int32_t gate : {0, 1, 6, 9, 10, 11}) {
        std::vector<int16_t> out[2];
        for (int single = 0; single < 2; ++single) {
            Voice v;
            Engine& e = v.e();
            RecordingClock clock(e);
            e.setClock(&clock);
            v.panel.GateSlider1 = 16384;
            v.knob(11, 500);  // attack and release of 3 ms: a release shows at once
            v.knob(14, 500);
            e.GateSamples = gate;
            e.StepSamples = 10;
            e.PlayNote(440.0L, 440.0L);
            if (single == 1) {
                for (int n = 0; n < kBufferSamples; ++n) out[1].push_back(v.sample());
            } else {
                out[0] = v.samples(kBufferSamples);
            }
            EXPECT_EQ(clock.stageAtTick.size(), static_cast<size_t>(kBufferSamples / 10)) << gate;
        }
        EXPECT_EQ(out[0], out[1]) << "gate " << gate;
    }
}

TEST(StepClock, ATickNoteMovesTheEnvelopesAtOnceAndThePitchFromTheNextSample) {
    Voice v;
    Engine& e = v.e();
    RecordingClock clock(e);
    e.setClock(&clock);
    e.GateSamples = 1000;
    e.StepSamples = 3;
    e.PlayNote(440.0L, 440.0L);
    v.samples(2);
    e.ReleaseNote();
    const float32 level = e.VolEnvLevel;
    const uint32_t phase = e.Osc1Phase;
    v.sample();  // the tick plays 880 Hz
    EXPECT_EQ(e.VolEnvStage, kAttack);
    EXPECT_EQ(e.VolEnvLevel, static_cast<float32>(level + static_cast<extended>(e.VolAttackRate)));
    EXPECT_EQ(e.Osc1Phase - phase, 10713070u) << "still 440 Hz";
    const uint32_t next = e.Osc1Phase;
    v.sample();
    EXPECT_EQ(e.Osc1Phase - next, incrementOf(880, 0)) << "880 Hz";
}

TEST(RenderLoop, BufferLoadWritesLittleEndianSamplesAndReportsTheBufferFull) {
    // The same voice rendered through the stream's buffer event and through render().
    Voice a, b;
    for (Voice* v : {&a, &b}) {
        v->knob(31, 20000);  // noise: every sample different
        v->e().PlayNote(330.0L, 331.0L);
    }
    std::vector<uint8_t> bytes(1000, 0xEE);  // 500 samples: more than one chunk of 441
    WaveHdr hdr{bytes.data(), static_cast<uint32_t>(bytes.size()), 0};
    bool more = false;
    a.e().MMWaveOut1BufferLoad(hdr, more);
    EXPECT_TRUE(more);
    EXPECT_EQ(hdr.dwBytesRecorded, 1000u);
    const std::vector<int16_t> expected = b.samples(500);
    for (int i = 0; i < 500; ++i) {
        const auto s = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        ASSERT_EQ(s, expected[i]) << "sample " << i;
    }
}

// Positions stored around the knobs (a direct write, not through a knob) play as the knob's
// nearest end.
TEST(RenderLoop, LiveKnobsBeyondTheirRangesPlayAtTheirEnds) {
    struct Case {
        int wheel;
        int32_t beyond, end;
    } cases[] = {{31, 100000, 32768}, {9, -5000, 0}, {10, 1 << 30, 32768}, {25, 70000, 32768}, {26, -7, 0}};
    for (const Case& c : cases) {
        Voice a, b;
        for (Voice* v : {&a, &b}) {
            v->knob(31, 9000);
            v->knob(10, 12000);
            v->e().PlayNote(220.0L, 330.0L);
        }
        a.panel.MMWheel[c.wheel] = c.beyond;
        b.panel.MMWheel[c.wheel] = c.end;
        EXPECT_EQ(a.samples(2000), b.samples(2000)) << c.wheel;
    }
}
