// Patches shared by the benchmarks and the tests, set the way the front panel sets them:
// knob positions in PanelPositions, then the knob's handler (Engine::applyKnob) and the
// matrix selectors (Engine::setSelector).
#pragma once

#include <cstdint>
#include <memory>

#include "engine/Engine.h"
#include "midi/NoteTable.h"
#include "sequencer/SeqClock.h"
#include "sequencer/SeqStore.h"

namespace korvane {

struct KnobSetting {
    int wheel;
    int32_t position;
};

// Sets the knobs in order and runs each one's handler.
inline void setKnobs(PanelPositions& panel, Engine& engine, const KnobSetting* knobs, int count) {
    for (int i = 0; i < count; ++i) {
        panel.MMWheel[knobs[i].wheel] = knobs[i].position;
        engine.applyKnob(knobs[i].wheel);
    }
}

// Every costly path at once: a pulse oscillator with PWM from an LFO, FM on both oscillators
// (one from an LFO, one from oscillator 1), sync, the ring modulator from OSC2, noise, the
// 4-pole filter with high resonance, env-mod, key tracking and matrix modulation, distortion
// 500 and a delay with feedback.
inline void applyHeavyPatch(PanelPositions& panel, Engine& engine) {
    static constexpr KnobSetting kKnobs[] = {
        {29, 2},     {30, 1},     {4, 1},      {5, 7},      // osc 1 pulse, osc 2 saw a fifth up
        {7, 12000},  {36, 127},   {35, 300},   {37, 511},   // pulse width, PWM, FM amounts
        {9, 14000},  {10, 20000}, {31, 6000},  {39, 40},    // mixer, ring, noise, mixer mod
        {11, 1200},  {12, 2000},  {13, 20000}, {14, 2500},  // volume envelope
        {15, 800},   {16, 2200},  {17, 8000},  {18, 2600},  // filter envelope
        {32, 1},     {19, 100},   {20, 900},   {21, 32},    // 4-pole, cut-off, resonance, env-mod
        {22, 64},    {40, 48},                              // key tracking, cut-off mod
        {33, 1},     {23, 1200},  {34, 0},     {24, 800},   // LFO 1 triangle, LFO 2 sine
        {42, 500},   {26, 9000},  {27, 16000}, {28, 6000},  // distortion, delay
        {25, 26000}, {41, 2000},                            // volume, glide
    };
    setKnobs(panel, engine, kKnobs, static_cast<int>(sizeof kKnobs / sizeof kKnobs[0]));
    panel.LEDButton2 = true;          // sync
    engine.setSelector(1, kModLfo2);  // osc 1 FM
    engine.setSelector(2, kModLfo1);  // osc 1 PWM
    engine.setSelector(3, kModOsc1);  // osc 2 FM
    engine.setSelector(4, kModNone);
    engine.setSelector(5, kModFiltEnv);  // mixer
    engine.setSelector(6, kModLfo1Neg);  // cut-off
    engine.setSelector(8, 4);            // ring carrier OSC2
}

// Turns the distortion, the FM amounts and the cut-off a little, as the user does while
// turning them: called before each buffer, so the caches that serve a resting knob miss.
inline void moveKnobs(PanelPositions& panel, int32_t step) {
    panel.MMWheel[42] = 100 + step % 400;
    panel.MMWheel[35] = 100 + step % 400;
    panel.MMWheel[37] = 511 - step % 400;
    panel.MMWheel[19] = 50 + step % 400;
}

// The heavy patch as the sequencer plays it: both oscillators pulses with their widths from
// the LFOs, FM of oscillator 1 from LFO 1 and of oscillator 2 from the volume envelope, the
// ring modulator, noise, the 4-pole filter at resonance 900 with its cut-off from the filter
// envelope, distortion 500, a delay with feedback and an 800-sample glide.
inline void applyHeavySequencedPatch(PanelPositions& panel, Engine& engine) {
    static constexpr KnobSetting kKnobs[] = {
        {29, 2},     {30, 2},     {5, 7},      {7, 12000},  // both pulses, osc 2 a fifth up
        {8, 9000},   {36, 127},   {38, 100},   {35, 300},   // widths, PWM and FM amounts
        {37, 400},   {9, 14000},  {10, 20000}, {31, 6000},  // mixer, ring, noise
        {11, 1000},  {12, 2000},  {13, 20000}, {14, 1500},  // volume envelope
        {15, 800},   {16, 2200},  {17, 8000},  {18, 2000},  // filter envelope
        {32, 1},     {19, 100},   {20, 900},   {21, 48},    // 4-pole, cut-off, resonance, env-mod
        {22, 64},    {40, 64},                              // key tracking, cut-off mod
        {33, 1},     {23, 1200},  {34, 0},     {24, 800},   // LFO 1 triangle, LFO 2 sine
        {42, 500},   {26, 9000},  {27, 16000}, {28, 6000},  // distortion, delay
        {25, 26000}, {41, 800},                             // volume, glide
    };
    setKnobs(panel, engine, kKnobs, static_cast<int>(sizeof kKnobs / sizeof kKnobs[0]));
    engine.setSelector(1, kModLfo1);     // osc 1 FM
    engine.setSelector(2, kModLfo2);     // osc 1 PWM
    engine.setSelector(3, kModVolEnv);   // osc 2 FM
    engine.setSelector(4, kModLfo1Neg);  // osc 2 PWM
    engine.setSelector(5, kModLfo2);     // mixer
    engine.setSelector(6, kModFiltEnv);  // cut-off
    engine.setSelector(8, 4);            // ring carrier OSC2
}

// The step sequencer playing one phrase of sixteen different notes, octaves jumping from step
// to step, at tempo 200 with the phrase's gate at half a step: a glide on every step.
struct HeavySequence {
    explicit HeavySequence(Engine& engine) : store(engine), clock(engine, notes, store) {
        SeqData& d = store.ui();
        d.setDefaults();
        for (int s = 0; s < kSteps; ++s) {
            d.SeqNote[0][s] = 1 + (5 * s) % 37;
            d.SeqOctave[0][s] = 1 + (3 * s) % 5;
        }
        clock.applyTempo(200);
        clock.DoneSeq();
    }
    NoteTable notes;
    SeqStore store;
    SeqClock clock;
};

enum class BenchPatch { kStartup, kHeavy, kHeavySequenced };

// An engine as the application has it after start-up, with the patch applied and a note
// sounding: held (the gate open, no sequencer) or, for the sequenced patch, played and
// released by the step sequencer.
struct PatchedVoice {
    explicit PatchedVoice(BenchPatch patch) : engine(std::make_unique<Engine>(panel)) {
        engine->InitGlobal();
        engine->do_sine_table();
        if (patch == BenchPatch::kHeavy) applyHeavyPatch(panel, *engine);
        if (patch == BenchPatch::kHeavySequenced) applyHeavySequencedPatch(panel, *engine);
        panel.GateSlider1 = kGateMax;
        engine->PlayNote(220.0L, 220.0L);
        if (patch == BenchPatch::kHeavySequenced) sequence = std::make_unique<HeavySequence>(*engine);
    }
    PanelPositions panel;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<HeavySequence> sequence;
};

}  // namespace korvane
