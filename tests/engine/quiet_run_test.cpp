// Runs of samples in which the voice pass reads nothing of the modulation matrix take a form of
// their own (Engine::setQuietRuns): the same voice, rendered with it and sample by sample,
// must give the same output and leave the same state, across routings, waves, notes from the
// step clock, glides, velocity and knobs that move the voice in and out of such runs.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bench/HeavyPatch.h"
#include "midi/NoteTable.h"
#include "tests/engine/VoiceFixture.h"

using namespace korvane;
using test::Voice;

namespace {

const NoteTable kNotes;

// Plays a note at every step: pitches up and down two octaves, velocity gains that change.
struct NoteClock : SequencerClock {
    explicit NoteClock(Engine& e) : engine(e) {}
    void MMHiTimer1Timer() override {
        engine.StepSampleCount = 0;
        const int i = step++;
        const NoteFreqs f = kNotes.Note2Freq(48 + (i * 7) % 25, 0.0f, 0.3f);
        const VelocityGains velocity{i % 3 == 0 ? VelocityGains::kFull : 20000 + 1000 * (i % 7),
                                     i % 2 == 0 ? VelocityGains::kFull : 12000 + 3000 * (i % 5)};
        engine.PlayNote(f.Osc1NoteFreq, f.Osc2NoteFreq, engine.noteControls(), velocity);
    }
    Engine& engine;
    int step = 0;
};

struct Selection {
    int combo, item;
};

struct Case {
    const char* name;
    std::vector<KnobSetting> knobs;
    std::vector<Selection> selections;
    KnobSetting toggle;  // every fourth buffer: this knob to this position, and back
};

void expectSameState(Engine& a, Engine& b, const char* name, int buffer) {
    for (int m = 0; m < kModCount; ++m)
        ASSERT_EQ(a.ModSource[m], b.ModSource[m]) << name << ", source " << m << ", buffer " << buffer;
    ASSERT_EQ(a.random.state(), b.random.state()) << name << ", buffer " << buffer;
    ASSERT_EQ(a.LFO1Random, b.LFO1Random) << name;
    ASSERT_EQ(a.LFO2Random, b.LFO2Random) << name;
    ASSERT_EQ(a.Osc1Phase, b.Osc1Phase) << name;
    ASSERT_EQ(a.Osc2Phase, b.Osc2Phase) << name;
    ASSERT_EQ(a.LFO1Phase, b.LFO1Phase) << name;
    ASSERT_EQ(a.LFO2Phase, b.LFO2Phase) << name;
    ASSERT_EQ(a.VolEnvOut, b.VolEnvOut) << name;
    ASSERT_EQ(a.FiltEnvOut, b.FiltEnvOut) << name;
    ASSERT_EQ(0, std::memcmp(&a.filter.FiltEnvMod, &b.filter.FiltEnvMod, 10)) << name;
    ASSERT_EQ(a.filter.FilterF, b.filter.FilterF) << name;
    ASSERT_EQ(a.filter.FilterFeedback, b.filter.FilterFeedback) << name;
}

}  // namespace

TEST(QuietRuns, EqualTheSampleBySampleVoicePass) {
    // Knobs: 29/30 osc waves, 39 mixer amount, 10 ring, 31 noise, 35/37 FM, 36/38 PWM,
    // 40 cut-off amount, 41 glide, 33/34 LFO waves, 23/24 LFO rates, 21 env-mod, 22 tracking.
    const Case cases[] = {
        {"start-up patch", {}, {}, {21, 64}},
        {"mixer from noise, ring from osc 2, noise level",
         {{39, 127}, {10, 20000}, {31, 9000}},
         {{5, kModNoise}, {8, 4}},
         {31, 0}},
        {"mixer from osc 1, ring from noise",
         {{39, 90}, {10, 32768}, {29, test::kOscTriangle}},
         {{5, kModOsc1}, {8, 5}},
         {10, 0}},
        {"mixer from each envelope", {{39, 127}}, {{5, kModVolEnv}}, {39, 0}},
        {"mixer from the negated volume envelope", {{39, 64}}, {{5, kModVolEnvNeg}}, {13, 30000}},
        {"mixer from the filter envelope", {{39, 127}, {15, 300}}, {{5, kModFiltEnv}}, {17, 100}},
        {"mixer from the negated filter envelope", {{39, 127}}, {{5, kModFiltEnvNeg}}, {17, 32768}},
        {"pulses made later, one the mixer reads",
         {{29, test::kOscPulse}, {30, test::kOscPulse}, {7, 5000}, {8, 20000}, {39, 127}},
         {{5, kModOsc2}, {8, 3}},
         {29, test::kOscSaw}},
        {"random LFOs, sync, glide, tracking",
         {{33, test::kLfoRandom}, {34, test::kLfoRandom}, {23, 2500}, {24, 2900}, {41, 1500}, {22, 128}},
         {},
         {41, 1}},
        {"in and out of quiet runs: FM from LFO 1",
         {{33, test::kLfoSquare}, {23, 2200}, {35, 0}},
         {{1, kModLfo1}},
         {35, 400}},
        {"in and out of quiet runs: cut-off from LFO 2 and the width from the filter envelope",
         {{34, test::kLfoRandom}, {24, 2700}, {40, 0}, {29, test::kOscPulse}, {36, 0}},
         {{6, kModLfo2}, {2, kModFiltEnv}},
         {40, 90}},
        {"in and out of quiet runs: the mixer from an LFO", {{39, 127}, {23, 2000}}, {{5, kModLfo1}}, {39, 0}},
    };
    const int sizes[] = {441, 1, 37, 700, 2, 441};
    for (const Case& c : cases) {
        Voice quiet, plain;
        plain.e().setQuietRuns(false);
        NoteClock quietClock(quiet.e()), plainClock(plain.e());
        for (Voice* v : {&quiet, &plain}) {
            setKnobs(v->panel, v->e(), c.knobs.data(), static_cast<int>(c.knobs.size()));
            for (const Selection& s : c.selections) v->e().setSelector(s.combo, s.item);
            v->panel.LEDButton2 = std::strstr(c.name, "sync") != nullptr;
            v->panel.GateSlider1 = 16384;
            v->e().setClock(v == &quiet ? &quietClock : &plainClock);
            v->e().StepSamples = 1999;
            v->e().GateSamples = 1000;
        }
        const int32_t rest = quiet.panel.MMWheel[c.toggle.wheel];
        int done = 0;
        for (int buffer = 0; done < 3 * kSampleRate; ++buffer) {
            if (buffer % 4 == 0)
                for (Voice* v : {&quiet, &plain}) v->knob(c.toggle.wheel, buffer % 8 == 0 ? c.toggle.position : rest);
            if (buffer == 40)
                for (Voice* v : {&quiet, &plain}) v->e().BendPitch(1.0594630943592952646L);
            const int n = sizes[buffer % std::size(sizes)];
            const std::vector<int16_t> a = quiet.samples(n), b = plain.samples(n);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(a[i], b[i]) << c.name << ", sample " << done + i;
            expectSameState(quiet.e(), plain.e(), c.name, buffer);
            done += n;
        }
    }
}
