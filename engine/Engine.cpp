#include "engine/Engine.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <type_traits>

#include "engine/FastMath.h"
#include "engine/LanePasses.h"
#include "engine/QuietChain.h"
#include "engine/SampleOps.h"

namespace korvane {

namespace {

// Waveform knob position -> wave code.
constexpr int32_t kOscWaves[5] = {1, 2, 5, 4, 0};  // square, sawtooth, pulse, triangle, sine
constexpr int32_t kLfoWaves[5] = {0, 4, 2, 1, 5};  // sine, triangle, sawtooth, square, random

constexpr uint32_t kPhaseMask = 0x3FFFFFFF;

// Level units per sample that cover n in the knob's stage time.
float32 envelopeRate(extended n, int32_t position) {
    return static_cast<float32>(n / (static_cast<extended>(envelopeStageTime(position)) * 44.1L));
}

}  // namespace

float32 envelopeStageTime(int32_t position) {
    return static_cast<float32>(std::pow(10.0L, static_cast<extended>(position) / 1000.0L));
}

Engine::Engine(PanelPositions& p) : panel(p) {}

void Engine::InitVoice() {
    Osc1DetuneHz = 0.0f;
    Osc2DetuneHz = 0.0f;
    Osc1SemitoneMul = 0.0f;
    Osc2SemitoneMul = 0.0f;
    Osc1Phase = Osc2Phase = 0;
    LFO1Phase = LFO2Phase = 0;
    ModSelOsc1FM = 0;
    ModSelOsc2FM = 0;
    ModSelOsc1PWM = 0;
    ModSelOsc2PWM = 0;
    Osc1Freq = Osc2Freq = PrevOsc1Freq = PrevOsc2Freq = 5.0L;
    derivedStale_ = true;
    StretchActive = false;
    StretchFirstNote = true;
    filter.FilterStage1 = 0.0f;
    filter.FilterStage2 = 0.0f;
    ModSelMixer = 0;
    ModSource[kModNone] = 0;
    Osc1Wave = 1;
    Osc2Wave = 1;
}

void Engine::applyPanel() {
    for (int n : kDisplayInitKnobs) applyKnob(n);
    for (const SelectorRow& row : kSelectorRows) setSelector(row.combo, 0);
}

void Engine::InitGlobal() {
    InitVoice();
    applyPanel();
}

void Engine::applyKnob(int wheel) {
    if (wheel < 1 || wheel > kWheelCount) return;
    // A knob keeps its position within its range; hold to it here too, so that a position
    // stored around the knob cannot index outside the waveform tables or zero the glide time.
    const KnobRow& range = kKnobRows[wheel];
    const int32_t pos = std::clamp(panel.wheel(wheel), range.min, range.max);
    switch (static_cast<Knob>(wheel)) {
        case Knob::Osc1Octave:
            Osc1OctaveMul = std::ldexp(1.0f, pos);
            break;
        case Knob::Osc2Octave:
            Osc2OctaveMul = std::ldexp(1.0f, pos);
            break;
        case Knob::Osc1Semitone:
            Osc1SemitoneMul = static_cast<float32>(std::exp2(static_cast<extended>(pos) / 12.0L));
            break;
        case Knob::Osc2Semitone:
            Osc2SemitoneMul = static_cast<float32>(std::exp2(static_cast<extended>(pos) / 12.0L));
            break;
        case Knob::Osc1Detune:
            Osc1DetuneHz = static_cast<float32>(static_cast<extended>(pos) * 0.1L);
            break;
        case Knob::Osc2Detune:
            Osc2DetuneHz = static_cast<float32>(static_cast<extended>(pos) * 0.1L);
            break;
        case Knob::VolAttack:
        case Knob::VolDecay:
        case Knob::VolSustain:
        case Knob::VolRelease:
            applyEnvelopeKnob(kVolumeEnvelope, wheel - number(Knob::VolAttack), pos);
            break;
        case Knob::FiltAttack:
        case Knob::FiltDecay:
        case Knob::FiltSustain:
        case Knob::FiltRelease:
            applyEnvelopeKnob(kFilterEnvelope, wheel - number(Knob::FiltAttack), pos);
            break;
        case Knob::Lfo1Rate:
            LFO1Rate = static_cast<float32>(0.1L * std::pow(10.0L, static_cast<extended>(pos) / 1000.0L));
            break;
        case Knob::Lfo2Rate:
            LFO2Rate = static_cast<float32>(0.1L * std::pow(10.0L, static_cast<extended>(pos) / 1000.0L));
            break;
        case Knob::Osc1Wave:
            Osc1Wave = kOscWaves[pos];
            break;
        case Knob::Osc2Wave:
            Osc2Wave = kOscWaves[pos];
            break;
        case Knob::FilterType:
            FilterType = pos;
            break;
        case Knob::Lfo1Wave:
            LFO1Wave = kLfoWaves[pos];
            break;
        case Knob::Lfo2Wave:
            LFO2Wave = kLfoWaves[pos];
            break;
        case Knob::Glide:
            GlideTime = pos;
            break;
        default:
            break;  // live knobs: the render loop reads the position itself
    }
}

// An envelope's knobs in panel order (attack, decay, sustain, release) and the rates and level
// they set. The decay covers the way from full down to the sustain level, the release from it
// down to 0: a sustain change computes both again.
const Engine::EnvelopeKnobs Engine::kVolumeEnvelope = {Knob::VolAttack, &Engine::VolAttackRate, &Engine::VolDecayRate,
                                                       &Engine::VolReleaseRate, &Engine::VolSustain};
const Engine::EnvelopeKnobs Engine::kFilterEnvelope = {Knob::FiltAttack, &Engine::FiltAttackRate,
                                                       &Engine::FiltDecayRate, &Engine::FiltReleaseRate,
                                                       &Engine::FiltSustain};

void Engine::applyEnvelopeKnob(const EnvelopeKnobs& env, int stage, int32_t pos) {
    const int attack = number(env.attack);
    switch (stage) {
        case 0:
            this->*env.attackRate = envelopeRate(32768.0L, pos);
            break;
        case 1:
            this->*env.decayRate = envelopeRate(32768.0L - (this->*env.sustain).load(), pos);
            break;
        case 2:
            this->*env.sustain = pos;
            applyKnob(attack + 1);
            applyKnob(attack + 3);
            break;
        default:
            this->*env.releaseRate = envelopeRate((this->*env.sustain).load(), pos);
            break;
    }
}

void Engine::setSelector(int combo, int itemIndex) {
    const int32_t source = (itemIndex >= 0 && itemIndex < kModCount) ? itemIndex : 0;
    switch (static_cast<Selector>(combo)) {
        case Selector::Osc1FmSource:
            ModSelOsc1FM = source;
            break;
        case Selector::Osc1PwmSource:
            ModSelOsc1PWM = source;
            break;
        case Selector::Osc2FmSource:
            ModSelOsc2FM = source;
            break;
        case Selector::Osc2PwmSource:
            ModSelOsc2PWM = source;
            break;
        case Selector::MixerModSource:
            ModSelMixer = source;
            break;
        case Selector::CutoffModSource:
            ModSelCutoff = source;
            break;
        case Selector::RingModSource:
            // No selection keeps the source it had.
            if (itemIndex >= 0 && itemIndex < static_cast<int>(std::size(kRingSources)))
                RingModSource = kRingSources[itemIndex];
            break;
    }
}

int32_t VelocityGains::gain(int32_t amount, int32_t velocity) {
    amount = std::clamp(amount, 0, 100);
    velocity = std::clamp(velocity, 1, 127);
    return kFull - static_cast<int32_t>(int64_t{amount} * (127 - velocity) * kFull / 12700);
}

void Engine::PlayNote(extended Freq1, extended Freq2, const NoteControls& controls, VelocityGains velocity) {
    Velocity = velocity;
    GlideUp = false;
    GlideDown = false;
    PrevOsc1Freq = Osc1Freq;
    PrevOsc2Freq = Osc2Freq;
    Osc1Freq = Freq1;
    Osc2Freq = Freq2;
    derivedStale_ = true;
    if (AudioRunning) {
        const extended time = controls.glideTime;
        if (Osc2Freq > PrevOsc2Freq) {
            GlideUp = true;
            GlideStep2 = (Osc2Freq - PrevOsc2Freq) / time;
            GlideStep1 = (Osc1Freq - PrevOsc1Freq) / time;
            GlideTarget2 = Osc2Freq;
            GlideTarget1 = Osc1Freq;
            Osc2Freq = PrevOsc2Freq;
            Osc1Freq = PrevOsc1Freq;
        }
        if (Osc2Freq < PrevOsc2Freq) {
            GlideDown = true;
            GlideStep2 = (PrevOsc2Freq - Osc2Freq) / time;
            GlideStep1 = (PrevOsc1Freq - Osc1Freq) / time;
            GlideTarget2 = Osc2Freq;
            GlideTarget1 = Osc1Freq;
            Osc2Freq = PrevOsc2Freq;
            Osc1Freq = PrevOsc1Freq;
        }
    }
    gliding_ = GlideUp || GlideDown;
    if (VolEnvLevel == 0.0f) {
        Osc1Phase = 0;
        Osc2Phase = 0;
    }
    if (!StretchActive) {
        VolEnvStage = FiltEnvStage = kAttack;
    } else if (StretchFirstNote) {
        VolEnvStage = FiltEnvStage = kAttack;
        StretchFirstNote = false;
    } else {
        VolEnvStage = FiltEnvStage = kSustain;
    }
    if (controls.retrigger1) LFO1Phase = 0;
    if (controls.retrigger2) LFO2Phase = 0;
}

void Engine::ReleaseNote() {
    VolEnvStage = kRelease;
    FiltEnvStage = kRelease;
}

bool Engine::post(const EngineCommand& c) {
    if (renderThread_.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
        // Between blocks on the render thread, the queue's own consumer: waiting on the queue
        // here would wait for ever.
        drainCommands();
        apply(c);
        return true;
    }
    if (!streamRunning_) {
        applyWaiting();
        apply(c);
        return true;
    }
    // The render loop empties the queue at the start of every buffer; applying the command
    // here instead would race with it. What finds no room waits, in order, for a later call.
    handOnWaiting();
    if (!waiting_.empty() || !commands_.push(c)) waiting_.push_back(c);
    return true;
}

void Engine::handOnWaiting() {
    if (!streamRunning_) {
        applyWaiting();
        return;
    }
    while (!waiting_.empty() && commands_.push(waiting_.front())) waiting_.pop_front();
}

void Engine::applyWaiting() {
    for (; !waiting_.empty(); waiting_.pop_front()) apply(waiting_.front());
}

bool Engine::uiPlayNote(extended Freq1, extended Freq2, VelocityGains velocity) {
    EngineCommand c;
    c.kind = EngineCommand::kPlayNote;
    c.freq1 = Freq1;
    c.freq2 = Freq2;
    c.controls = noteControls();
    c.velocity = velocity;
    return post(c);
}

void Engine::BendPitch(extended factor) {
    PitchBend = factor;
    derivedStale_ = true;
}

bool Engine::uiBendPitch(extended factor) {
    EngineCommand c;
    c.kind = EngineCommand::kBend;
    c.freq1 = factor;
    return post(c);
}

bool Engine::uiReleaseNote() {
    EngineCommand c;
    c.kind = EngineCommand::kReleaseNote;
    return post(c);
}

bool Engine::uiRun(void (*fn)(void*), void* context) {
    EngineCommand c;
    c.kind = EngineCommand::kRun;
    c.run = fn;
    c.context = context;
    return post(c);
}

void Engine::setStreamRunning(bool running) {
    streamRunning_ = running;
    if (!running) {
        drainCommands();
        applyWaiting();
        renderThread_.store(std::thread::id(), std::memory_order_relaxed);
    }
}

void Engine::apply(const EngineCommand& c) {
    switch (c.kind) {
        case EngineCommand::kPlayNote:
            PlayNote(c.freq1, c.freq2, c.controls, c.velocity);
            break;
        case EngineCommand::kBend:
            BendPitch(c.freq1);
            break;
        case EngineCommand::kReleaseNote:
            ReleaseNote();
            break;
        case EngineCommand::kRun:
            c.run(c.context);
            break;
    }
}

void Engine::drainCommands() {
    EngineCommand c;
    while (commands_.pop(c)) apply(c);
}

EnvelopeRates Engine::envelopeRates(const Relaxed<float32>& attack, const Relaxed<float32>& decay,
                                    const Relaxed<float32>& release, const Relaxed<int32_t>& sustain) {
    // The sustain is a knob position (applyKnob keeps it in its range); held there here too,
    // as the sustain stage relies on it.
    return {attack, decay, release, std::clamp(sustain.load(), 0, 32768)};
}

[[gnu::always_inline]] inline void Engine::newEnvelope(const EnvelopeRates& vol, const EnvelopeRates& filt,
                                                       uint8_t& volStage, float32& volLevel, int32_t& volOut,
                                                       uint8_t& filtStage, float32& filtLevel,
                                                       int32_t& filtOut) {
    // An envelope resting in its sustain stage gives its sustain level, a knob position and
    // so a float exactly: the output is that position and the modulation values are 0.
    auto step = [this](uint8_t& stage, float32& level, const EnvelopeRates& r, int32_t& out, ModIndex mod) {
        if (stage == kSustain) {
            level = static_cast<float32>(r.sustain);
            out = r.sustain;
            ModSource[mod] = 0;
            ModSource[mod + 1] = 0;
            return;
        }
        out = stepEnvelope(stage, level, r);
        ModSource[mod] = out - r.sustain;
        ModSource[mod + 1] = -ModSource[mod];
    };
    step(volStage, volLevel, vol, volOut, kModVolEnv);
    step(filtStage, filtLevel, filt, filtOut, kModFiltEnv);
}

void Engine::NewEnvelope() {
    newEnvelope(envelopeRates(VolAttackRate, VolDecayRate, VolReleaseRate, VolSustain),
                envelopeRates(FiltAttackRate, FiltDecayRate, FiltReleaseRate, FiltSustain), VolEnvStage,
                VolEnvLevel, VolEnvOut, FiltEnvStage, FiltEnvLevel, FiltEnvOut);
}

[[gnu::always_inline]] inline void Engine::pitches(const VoiceParams& prm, Derived& d, int32_t source1,
                                                   int32_t source2) {
    PitchCache& c = d.pitch;
    const bool moved1 = source1 != c.source1, moved2 = source2 != c.source2;
    if (!moved1 && !moved2) return;
    if (moved1) [[likely]] {
        c.source1 = source1;
        c.fm1 = fmTable1_.factor(source1, prm.fm1Amount);
    }
    if (moved2) [[likely]] {
        c.source2 = source2;
        c.fm2 = fmTable2_.factor(source2, prm.fm2Amount);
    }
    const float32 fm1 = c.fm1, fm2 = c.fm2;
    const int undecided = phaseIncrementsFromProducts(phaseProduct(d.osc1Base, fm1),
                                                      phaseProduct(d.osc2Base, fm2), c.inc1, c.inc2);
    // Undecided: the extended computation, which depends on more than the product.
    if (undecided != 0) [[unlikely]] {
        if (undecided & 1)
            c.inc1 = phaseIncrementExtended(d.osc1Bent, static_cast<float32>(prm.osc1Octave),
                                            static_cast<float32>(prm.osc1Semitone), fm1);
        if (undecided & 2)
            c.inc2 = phaseIncrementExtended(d.osc2Bent, static_cast<float32>(prm.osc2Octave),
                                            static_cast<float32>(prm.osc2Semitone), fm2);
    }
}

void Engine::loadParams(VoiceParams& prm) {
    const PanelPositions& p = panel;
    // Each position held to its knob's range, as the knob itself holds it: the mixes and the
    // filter's fast paths are proven for those ranges.
    auto knob = [&p](Knob k) { return std::clamp(p.wheel(number(k)), knobRow(k).min, knobRow(k).max); };
    // An oscillator's wave 5 is computed, not read: the variable pulse.
    auto table = [this](int32_t wave) { return wave != 5 ? waveTables.table(wave) : nullptr; };
    auto source = [](int32_t amount, int32_t index) { return amount != 0 ? index : int32_t{kModNone}; };
    auto lfoIncrement = [](float32 rate) {
        return static_cast<int32_t>(roundEvenExtended(1073741824.0L * rate / 44100.0L));
    };
    // An LFO reads its table at its phase, or its held value at index 0 for sample-and-hold.
    auto lfo = [this](int32_t wave, const int32_t& held, const int32_t*& values, uint32_t& mask) {
        values = wave != 5 ? waveTables.table(wave) : &held;
        mask = wave != 5 ? ~uint32_t{0} : 0;
    };
    lfo(LFO1Wave, LFO1Random, prm.lfo1Values, prm.lfo1Mask);
    lfo(LFO2Wave, LFO2Random, prm.lfo2Values, prm.lfo2Mask);
    prm.osc1Octave = Osc1OctaveMul;
    prm.osc1Semitone = Osc1SemitoneMul;
    prm.osc2Octave = Osc2OctaveMul;
    prm.osc2Semitone = Osc2SemitoneMul;
    prm.fm1Amount = knob(Knob::Osc1FmAmount);
    prm.fm1Source = source(prm.fm1Amount, ModSelOsc1FM);
    prm.fm2Amount = knob(Knob::Osc2FmAmount);
    prm.fm2Source = source(prm.fm2Amount, ModSelOsc2FM);
    const int32_t pwm1 = knob(Knob::Osc1PwmAmount), pwm2 = knob(Knob::Osc2PwmAmount);
    prm.wave1 = {table(Osc1Wave), pwm1, source(pwm1, ModSelOsc1PWM), knob(Knob::Osc1PulseWidth), 3277, false};
    prm.wave2 = {table(Osc2Wave), pwm2, source(pwm2, ModSelOsc2PWM), knob(Knob::Osc2PulseWidth), 327, false};
    prm.mix.mixerAmount = knob(Knob::MixerModAmount);
    prm.mixerSource = source(prm.mix.mixerAmount, ModSelMixer);
    prm.mix.mixKnob = knob(Knob::OscMix);
    prm.ringAmount = knob(Knob::RingMod);
    prm.ringSource = source(prm.ringAmount, RingModSource);
    prm.mix.ring = crossfade(prm.ringAmount);
    prm.mix.noise = crossfade(knob(Knob::Noise));
    prm.lfo1Inc = lfoIncrement(LFO1Rate);
    prm.lfo2Inc = lfoIncrement(LFO2Rate);
    prm.cutoffKnob = knob(Knob::Cutoff);
    prm.resonanceKnob = knob(Knob::Resonance);
    prm.envModKnob = knob(Knob::EnvMod);
    prm.trackKnob = knob(Knob::KeyTrack);
    prm.cutoffAmount = knob(Knob::CutoffModAmount);
    prm.cutoffSource = source(prm.cutoffAmount, ModSelCutoff);
    prm.filterType = FilterType;
    // The voice pass reads an oscillator's value for FM, the widths and the cut-off (the mixer
    // and the ring modulator read it in the mixes, after the pulses' pass).
    auto readInVoice = [&prm](int32_t index) {
        return prm.fm1Source == index || prm.fm2Source == index || prm.wave1.pwSource == index ||
               prm.wave2.pwSource == index || prm.cutoffSource == index;
    };
    prm.wave1.later = prm.wave1.table == nullptr && !readInVoice(kModOsc1);
    prm.wave2.later = prm.wave2.table == nullptr && !readInVoice(kModOsc2);
    auto quietWave = [](const OscillatorWave& w) {
        return w.table != nullptr || (w.later && w.pwSource == kModNone);
    };
    auto lfoSource = [](int32_t index) { return index >= kModLfo1 && index <= kModLfo2Neg; };
    prm.quiet = prm.fm1Source == kModNone && prm.fm2Source == kModNone && prm.cutoffSource == kModNone &&
                quietWave(prm.wave1) && quietWave(prm.wave2) && !lfoSource(prm.mixerSource) &&
                !lfoSource(prm.ringSource);
    prm.vol = envelopeRates(VolAttackRate, VolDecayRate, VolReleaseRate, VolSustain);
    prm.filt = envelopeRates(FiltAttackRate, FiltDecayRate, FiltReleaseRate, FiltSustain);
    prm.sync = p.LEDButton2;
    prm.output = {knob(Knob::Distortion), knob(Knob::DelayTime), knob(Knob::DelayDepth), crossfade(knob(Knob::DelayDamping)),
                  knob(Knob::Volume)};
    derivedStale_ = true;  // octave, semitone and FM amounts may have moved
}

namespace {

// The same extended value, bit for bit (the frequencies are never -0 or NaN).
inline bool sameBits(const extended& a, const extended& b) { return std::memcmp(&a, &b, 10) == 0; }

}  // namespace

Engine::RunningVoice Engine::takeVoice() const {
    return {Osc1Phase,    Osc2Phase, LFO1Phase,  LFO2Phase, VolEnvStage, FiltEnvStage,  VolEnvLevel,
            FiltEnvLevel, VolEnvOut, FiltEnvOut, random,    gliding_,    derivedStale_, Velocity};
}

void Engine::giveVoice(const RunningVoice& v) {
    Osc1Phase = v.osc1Phase;
    Osc2Phase = v.osc2Phase;
    LFO1Phase = v.lfo1Phase;
    LFO2Phase = v.lfo2Phase;
    VolEnvStage = v.volStage;
    FiltEnvStage = v.filtStage;
    VolEnvLevel = v.volLevel;
    FiltEnvLevel = v.filtLevel;
    VolEnvOut = v.volOut;
    FiltEnvOut = v.filtOut;
    random = v.random;
    gliding_ = v.gliding;
    derivedStale_ = v.derivedStale;
}

[[gnu::always_inline]] inline void Engine::refreshDerived(const VoiceParams& prm, RunningVoice& v, Derived& d) {
    if (!v.derivedStale) return;
    // A factor of exactly 1 (no bend) gives the frequencies themselves.
    d.osc1Bent = Osc1Freq * PitchBend;
    d.osc2Bent = Osc2Freq * PitchBend;
    d.osc1Base = phaseBase(d.osc1Bent, prm.osc1Octave, prm.osc1Semitone);
    d.osc2Base = phaseBase(d.osc2Bent, prm.osc2Octave, prm.osc2Semitone);
    d.cutoffBase = filter.cutoffBase(prm.cutoffKnob, prm.trackKnob, Osc1Freq);
    // No source has this value: the caches kept by source values recompute.
    d.pitch.source1 = d.pitch.source2 = INT32_MIN;
    v.derivedStale = false;
}

[[gnu::always_inline]] inline void Engine::takeEnvelopes(const VoiceParams& prm, RunningVoice& v, int32_t volOut,
                                                         int32_t filtOut) {
    v.volOut = volOut;
    v.filtOut = filtOut;
    const int32_t vol = volOut - prm.vol.sustain, filt = filtOut - prm.filt.sustain;
    ModSource[kModVolEnv] = vol;
    ModSource[kModFiltEnv] = filt;
    ModSource[kModVolEnvNeg] = -vol;
    ModSource[kModFiltEnvNeg] = -filt;
}

[[gnu::always_inline]] inline void Engine::advancePhases(const PhaseSteps& steps, RunningVoice& v) {
    // Advance the phases, sync, wrap; an LFO that wraps draws its held value.
    v.osc1Phase += static_cast<uint32_t>(steps.osc1);
    v.osc2Phase += static_cast<uint32_t>(steps.osc2);
    v.lfo1Phase += steps.lfo1;
    v.lfo2Phase += steps.lfo2;
    if (steps.sync && v.osc1Phase >= kPhaseMask) {
        v.osc1Phase = 0;
        v.osc2Phase = 0;
    }
    v.osc1Phase &= kPhaseMask;
    v.osc2Phase &= kPhaseMask;
    if (v.lfo1Phase > static_cast<int32_t>(kPhaseMask)) [[unlikely]]
        LFO1Random = static_cast<int32_t>(v.random(65534)) - 32767;
    v.lfo1Phase &= static_cast<int32_t>(kPhaseMask);
    if (v.lfo2Phase > static_cast<int32_t>(kPhaseMask)) [[unlikely]]
        LFO2Random = static_cast<int32_t>(v.random(65534)) - 32767;
    v.lfo2Phase &= static_cast<int32_t>(kPhaseMask);
}

template <bool kStepEvent>
[[gnu::always_inline]] inline void Engine::renderVoice(const VoiceParams& prm, StepCounter& clock,
                                                       RunningVoice& v, Derived& d, VoiceChunk& chunk,
                                                       int i) {
    VoiceOutput& out = chunk.voice[i];
    // Glide toward the targets; a frequency that reached its target stays there. Oscillator 2
    // sets the direction, so oscillator 1 may move the other way: its first step overshoots
    // onto the target, and without the equality test the next ones would carry it off.
    // Once both sit on their targets the steps change nothing, and the loop stops testing.
    if (v.gliding && sameBits(Osc2Freq, GlideTarget2) && sameBits(Osc1Freq, GlideTarget1)) v.gliding = false;
    if (v.gliding) {
        v.derivedStale = true;
        if (GlideUp) {
            Osc2Freq += GlideStep2;
            if (Osc1Freq != GlideTarget1) Osc1Freq += GlideStep1;
            if (Osc2Freq >= GlideTarget2) Osc2Freq = GlideTarget2;
            if (Osc1Freq >= GlideTarget1) Osc1Freq = GlideTarget1;
        }
        if (GlideDown) {
            Osc2Freq -= GlideStep2;
            if (Osc1Freq != GlideTarget1) Osc1Freq -= GlideStep1;
            if (Osc2Freq <= GlideTarget2) Osc2Freq = GlideTarget2;
            if (Osc1Freq <= GlideTarget1) Osc1Freq = GlideTarget1;
        }
    }

    // Increments, with FM from last sample's sources.
    refreshDerived(prm, v, d);
    pitches(prm, d, ModSource[prm.fm1Source], ModSource[prm.fm2Source]);
    const int32_t inc1 = d.pitch.inc1, inc2 = d.pitch.inc2;

    // Oscillators (a pulse made later keeps its inputs instead) and noise.
    auto oscillator = [this, i](const OscillatorWave& w, uint32_t phase, PulseInputs& later, int32_t* s,
                                ModIndex mod) {
        if (w.later) {
            later.phase[i] = phase;
            later.pwSource[i] = ModSource[w.pwSource];
            return;
        }
        s[i] = w.table != nullptr ? w.table[phase >> 15]
                                  : pulse(phase, ModSource[w.pwSource], w.pwAmount, w.pwKnob, w.pwFloor);
        ModSource[mod] = s[i];
    };
    oscillator(prm.wave1, v.osc1Phase, chunk.pulse1, chunk.s1, kModOsc1);
    oscillator(prm.wave2, v.osc2Phase, chunk.pulse2, chunk.s2, kModOsc2);
    const int32_t noise = static_cast<int32_t>(v.random(65535)) - 32768;
    ModSource[kModNoise] = noise;

    // The mixer and the ring modulator see this sample's oscillators and noise but the
    // previous sample's LFOs: take their sources before the LFOs are refreshed.
    const int32_t mixerSource = ModSource[prm.mixerSource];
    const int32_t ringSource = ModSource[prm.ringSource];

    // LFOs.
    const int32_t lfo1 = prm.lfo1Values[(static_cast<uint32_t>(v.lfo1Phase) >> 15) & prm.lfo1Mask];
    ModSource[kModLfo1] = lfo1;
    ModSource[kModLfo1Neg] = -lfo1;
    const int32_t lfo2 = prm.lfo2Values[(static_cast<uint32_t>(v.lfo2Phase) >> 15) & prm.lfo2Mask];
    ModSource[kModLfo2] = lfo2;
    ModSource[kModLfo2Neg] = -lfo2;

    // Filter cut-off, ahead of the mixes it does not depend on; its coefficients come in a pass
    // of their own.
    chunk.cutoffUnits[i] =
        filter.cutoffUnits(d.cutoffBase, prm.cutoffKnob, prm.resonanceKnob, prm.envModKnob, prm.trackKnob,
                           prm.cutoffAmount, ModSource[prm.cutoffSource], filterEnvelope(v), Osc1Freq, out.k);

    // The mixes' inputs, for their pass.
    chunk.noise[i] = noise;
    chunk.mixerSource[i] = mixerSource;
    chunk.ringSource[i] = ringSource;

    // The step clock's event (the tick plays and releases notes through the engine's own
    // state), then the envelopes; on the other samples the envelopes' pass has run them.
    if constexpr (kStepEvent) {
        ++clock.count;
        giveVoice(v);
        clock = stepEvent(clock);
        v = takeVoice();
        newEnvelope(prm.vol, prm.filt, v.volStage, v.volLevel, v.volOut, v.filtStage, v.filtLevel, v.filtOut);
        out.envOut = v.volOut;
    } else {
        takeEnvelopes(prm, v, out.envOut, chunk.filtEnvOut[i]);
    }
    // Velocity reaches the amplifier only: the envelope as a modulation source is unscaled.
    if (v.velocity.volume != VelocityGains::kFull) [[unlikely]]
        out.envOut = VelocityGains::scaled(out.envOut, v.velocity.volume);

    advancePhases({inc1, inc2, prm.lfo1Inc, prm.lfo2Inc, prm.sync}, v);
}

Engine::RunningVoice Engine::renderQuietRun(const VoiceParams& prm, RunningVoice v, Derived& d, VoiceChunk& chunk,
                                            int start, int stop) {
    if (start == stop) return v;
    refreshDerived(prm, v, d);
    pitches(prm, d, 0, 0);  // both FM sources are kModNone, whose value is 0
    const int32_t inc1 = d.pitch.inc1, inc2 = d.pitch.inc2;

    // The chain from sample to sample: the oscillators' phases (a pulse made later keeps them),
    // the noise and the LFOs' draws, in the order the per-sample pass takes them.
    // The knobs in locals, so that the loop keeps them in registers (the chunk's stores might
    // otherwise be into prm), and one loop per kind of the two waves: a table, or a pulse made
    // later.
    const PhaseSteps steps{inc1, inc2, prm.lfo1Inc, prm.lfo2Inc, prm.sync};
    const int32_t* const table1 = prm.wave1.table;
    const int32_t* const table2 = prm.wave2.table;
    auto oscillator = [](auto later, const int32_t* table, uint32_t phase, PulseInputs& pulse, int32_t* s, int i) {
        if constexpr (later()) {
            pulse.phase[i] = phase;
            pulse.pwSource[i] = 0;
        } else {
            s[i] = table[phase >> 15];
        }
    };
    const int last = stop - 1;
    const bool blocks = fourLanes_ && !steps.sync;
    auto quietBlocks = [&](auto later1, auto later2, int i, int end) {
        QuietChain c{v.osc1Phase, v.osc2Phase, v.lfo1Phase, v.lfo2Phase, v.random.state()};
        const QuietSteps st{inc1,
                            inc2,
                            prm.lfo1Inc,
                            prm.lfo2Inc,
                            kPhaseMask,
                            later1() ? nullptr : table1,
                            later2() ? nullptr : table2};
        const QuietSamples samples{chunk.s1,           chunk.s2,           chunk.noise,         chunk.pulse1.phase,
                                   chunk.pulse2.phase, chunk.pulse1.pwSource, chunk.pulse2.pwSource};
        i = lanes4::quietBlocks(c, st, samples, i, end);
        v.osc1Phase = c.osc1;
        v.osc2Phase = c.osc2;
        v.lfo1Phase = c.lfo1;
        v.lfo2Phase = c.lfo2;
        v.random.setState(c.random);
        return i;
    };
    auto chain = [&](auto later1, auto later2) {
        auto sample = [&](int i) {
            oscillator(later1, table1, v.osc1Phase, chunk.pulse1, chunk.s1, i);
            oscillator(later2, table2, v.osc2Phase, chunk.pulse2, chunk.s2, i);
            chunk.noise[i] = static_cast<int32_t>(v.random(65535)) - 32768;
        };
        for (int i = start; i < last;) {
            // Eight at a time where the closed forms hold; the samples they stop before (an
            // LFO wrapping, or the run's end near) one at a time.
            if (blocks) i = quietBlocks(later1, later2, i, last);
            for (const int end = std::min(last, i + 8); i < end; ++i) {
                sample(i);
                advancePhases(steps, v);
            }
        }
        sample(last);
    };
    if (prm.wave1.later) {
        if (prm.wave2.later)
            chain(std::true_type{}, std::true_type{});
        else
            chain(std::true_type{}, std::false_type{});
    } else {
        if (prm.wave2.later)
            chain(std::false_type{}, std::true_type{});
        else
            chain(std::false_type{}, std::false_type{});
    }
    // Only the last sample's LFO values are seen (by the next sample's matrix), read before its
    // advance may draw a new held value.
    const int32_t lfo1 = prm.lfo1Values[(static_cast<uint32_t>(v.lfo1Phase) >> 15) & prm.lfo1Mask];
    const int32_t lfo2 = prm.lfo2Values[(static_cast<uint32_t>(v.lfo2Phase) >> 15) & prm.lfo2Mask];
    advancePhases(steps, v);

    // The mixer's and the ring modulator's sources, as the matrix held them when each sample
    // read them: this sample's oscillators and noise, the last sample's envelopes (before the
    // run, what the matrix holds). A pulse made later gives its values in its own pass.
    auto routed = [&](int32_t index, int32_t* out) {
        switch (index) {
            case kModOsc1:
                if (!prm.wave1.later) std::memcpy(out + start, chunk.s1 + start, (stop - start) * sizeof *out);
                return;
            case kModOsc2:
                if (!prm.wave2.later) std::memcpy(out + start, chunk.s2 + start, (stop - start) * sizeof *out);
                return;
            case kModNoise:
                std::memcpy(out + start, chunk.noise + start, (stop - start) * sizeof *out);
                return;
            case kModVolEnv:
            case kModVolEnvNeg:
            case kModFiltEnv:
            case kModFiltEnvNeg: {
                const bool volume = index <= kModVolEnvNeg, negated = index == kModVolEnvNeg || index == kModFiltEnvNeg;
                const int32_t sustain = volume ? prm.vol.sustain : prm.filt.sustain;
                out[start] = ModSource[index];
                for (int i = start + 1; i < stop; ++i) {
                    const int32_t e = (volume ? chunk.voice[i - 1].envOut : chunk.filtEnvOut[i - 1]) - sustain;
                    out[i] = negated ? -e : e;
                }
                return;
            }
            default:  // kModNone (quiet runs read no LFO here)
                std::memset(out + start, 0, (stop - start) * sizeof *out);
                return;
        }
    };
    routed(prm.mixerSource, chunk.mixerSource);
    routed(prm.ringSource, chunk.ringSource);

    // The cut-offs: each sample's from the last sample's filter envelope, through the note's
    // velocity gain.
    const VelocityGains velocity = v.velocity;
    const int32_t first = filterEnvelope(v);
    auto run = [&](auto level) {
        if (filter.cutoffUnitsRun(d.cutoffBase, prm.envModKnob, prm.cutoffAmount, 0, first, chunk.filtEnvOut + start,
                                  level, stop - start, chunk.cutoffUnits + start, fourLanes_)) [[likely]]
            return;
        for (int i = start, filt = first; i < stop; filt = level(chunk.filtEnvOut[i++]))
            chunk.cutoffUnits[i] = filter.cutoffUnits(d.cutoffBase, prm.cutoffKnob, prm.resonanceKnob,
                                                      prm.envModKnob, prm.trackKnob, prm.cutoffAmount, 0, filt,
                                                      Osc1Freq, chunk.voice[i].k);
    };
    if (velocity.filter == VelocityGains::kFull)
        run(FullLevel{});
    else
        run([gain = velocity.filter](int32_t level) { return VelocityGains::scaled(level, gain); });

    // What the run leaves in the matrix and the running voice.
    if (!prm.wave1.later) ModSource[kModOsc1] = chunk.s1[last];
    if (!prm.wave2.later) ModSource[kModOsc2] = chunk.s2[last];
    ModSource[kModNoise] = chunk.noise[last];
    ModSource[kModLfo1] = lfo1;
    ModSource[kModLfo1Neg] = -lfo1;
    ModSource[kModLfo2] = lfo2;
    ModSource[kModLfo2Neg] = -lfo2;
    takeEnvelopes(prm, v, chunk.voice[last].envOut, chunk.filtEnvOut[last]);
    // Velocity reaches the amplifier only.
    if (velocity.volume != VelocityGains::kFull) [[unlikely]]
        for (int i = start; i < stop; ++i)
            chunk.voice[i].envOut = VelocityGains::scaled(chunk.voice[i].envOut, velocity.volume);
    return v;
}

void Engine::padLanes(VoiceChunk& chunk, int n) {
    auto zeros = [n](auto* p) { p[n] = p[n + 1] = p[n + 2] = p[n + 3] = 0; };
    zeros(chunk.s1);
    zeros(chunk.s2);
    zeros(chunk.noise);
    zeros(chunk.mixerSource);
    zeros(chunk.ringSource);
    for (PulseInputs* in : {&chunk.pulse1, &chunk.pulse2}) {
        zeros(in->phase);
        zeros(in->pwSource);
    }
}

template <bool kRing, bool kNoise>
void Engine::renderMixes(const VoiceParams& prm, VoiceChunk& chunk, int n) {
    if (fourLanes_)
        lanes4::mixLanes<kRing, kNoise>(prm.mix, chunk, n);
    else
        lanes2::mixLanes<kRing, kNoise>(prm.mix, chunk, n);
}

void Engine::renderPulses(const VoiceParams& prm, VoiceChunk& chunk, int n) {
    // The pulses made later; the mixer and the ring modulator, should they take one, see its
    // value in the same sample. The last is the modulation source the next chunk starts from.
    auto run = [&](const OscillatorWave& w, const PulseInputs& in, int32_t* s, ModIndex mod) {
        if (!w.later) return;
        if (fourLanes_)
            lanes4::pulseLanes(in.phase, in.pwSource, n, w.pwAmount, w.pwKnob, w.pwFloor, s);
        else
            lanes2::pulseLanes(in.phase, in.pwSource, n, w.pwAmount, w.pwKnob, w.pwFloor, s);
        ModSource[mod] = s[n - 1];
        if (prm.mixerSource == mod) std::memcpy(chunk.mixerSource, s, n * sizeof *s);
        if (prm.ringSource == mod) std::memcpy(chunk.ringSource, s, n * sizeof *s);
    };
    run(prm.wave1, chunk.pulse1, chunk.s1, kModOsc1);
    run(prm.wave2, chunk.pulse2, chunk.s2, kModOsc2);
}

void Engine::renderMixes(const VoiceParams& prm, VoiceChunk& chunk, int n) {
    // The ring modulator and the noise level at 0 give their signal: left out.
    const bool ring = prm.mix.ring.c != 0, noise = prm.mix.noise.c != 0;
    if (ring && noise)
        renderMixes<true, true>(prm, chunk, n);
    else if (ring)
        renderMixes<true, false>(prm, chunk, n);
    else if (noise)
        renderMixes<false, true>(prm, chunk, n);
    else
        renderMixes<false, false>(prm, chunk, n);
}

Engine::StepCounter Engine::stepEvent(StepCounter c) {
    // The gate is tested before the tick.
    const bool released = c.count >= c.gate;
    if (released) ReleaseNote();
    if (c.count >= c.step) {
        StepSampleCount = c.count;
        clock_->MMHiTimer1Timer();
        c.count = StepSampleCount;
        readStepLengths(c);  // the gate counts afresh from the next sample
        return c;
    }
    if (released) c.next = c.step;
    return c;
}

void Engine::renderSamples(int16_t* out, int n) {
    // Each chunk in five passes: the voice (everything up to the mixes' inputs and the filter's
    // cut-off, the step clock and the envelopes), the mixes, the filter's coefficients, its
    // stages, then the output stages. The last four touch nothing the voice or the step tick
    // reads or writes, and each pass keeps the samples' order, so the results are those of one
    // sample after the other; separated, each pass's chains of dependent operations overlap
    // from sample to sample in the processor (and the mixes and coefficients run two samples
    // at a time).
    VoiceChunk chunk;
    VoiceOutput* voice = chunk.voice;
    VoiceParams prm;
    for (int done = 0; done < n;) {
        const int m = std::min(n - done, kBufferSamples);
        padLanes(chunk, m);
        loadParams(prm);
        StepCounter clock;
        clock.count = StepSampleCount;
        readStepLengths(clock);
        RunningVoice v = takeVoice();
        Derived d;
        const bool quietVoice = prm.quiet && quietRuns_;
        for (int i = 0; i < m;) {
            // The samples before the step clock's next event, the count reaching next, run
            // their envelopes in a pass of their own first: nothing else changes those.
            const int64_t quiet = std::max<int64_t>(int64_t{clock.next} - clock.count - 1, 0);
            const int stop = static_cast<int>(std::min<int64_t>(m, i + quiet));
            const int start = i;
            runEnvelope(v.volStage, v.volLevel, prm.vol, stop - start,
                        [voice, start](int j, int32_t e) { voice[start + j].envOut = e; });
            runEnvelope(v.filtStage, v.filtLevel, prm.filt, stop - start,
                        [&chunk, start](int j, int32_t e) { chunk.filtEnvOut[start + j] = e; });
            if (quietVoice) {
                // A glide runs sample by sample to its end.
                while (i < stop && v.gliding) renderVoice<false>(prm, clock, v, d, chunk, i++);
                v = renderQuietRun(prm, v, d, chunk, i, stop);
                i = stop;
            } else {
                for (; i < stop; ++i) renderVoice<false>(prm, clock, v, d, chunk, i);
            }
            clock.count += stop - start;
            if (i < m) renderVoice<true>(prm, clock, v, d, chunk, i++);
        }
        giveVoice(v);
        StepSampleCount = clock.count;
        renderPulses(prm, chunk, m);
        renderMixes(prm, chunk, m);
        filter.settleEnvMod();
        filter.runCoefficients(chunk.cutoffUnits, voice, m, prm.resonanceKnob, fourLanes_);
        filter.runStages(voice, m, prm.filterType);
        shapeSamples(voice, chunk.shaped, m, prm.output.distortion, sampleLogs_, fourLanes_);
        renderOutputStages(prm.output, chunk.shaped, out + done, m, delay, fourLanes_);
        done += m;
    }
}

void Engine::render(int16_t* out, int n) {
    drainCommands();
    AudioRunning = true;
    const int32_t count = StepSampleCount;
    renderSamples(out, n);
    // A held clock counted towards lengths it never reaches; it stands where it stood.
    if (clockHeld_) StepSampleCount = count;
}

void Engine::MMWaveOut1BufferLoad(WaveHdr& lpWaveHdr, bool& MoreBuffers) {
    drainCommands();
    AudioRunning = true;
    // Rendered into 16-bit samples first: byte stores into the header's buffer would make
    // the compiler reload the voice's state after every one.
    int16_t chunk[kBufferSamples];
    const uint32_t samples = lpWaveHdr.dwBufferLength / 2;
    for (uint32_t done = 0; done < samples;) {
        const uint32_t n = std::min<uint32_t>(samples - done, kBufferSamples);
        renderSamples(chunk, static_cast<int>(n));
        for (uint32_t i = 0; i < n; ++i) {
            const auto s = static_cast<uint16_t>(chunk[i]);
            lpWaveHdr.lpData[2 * (done + i)] = static_cast<uint8_t>(s & 0xFF);
            lpWaveHdr.lpData[2 * (done + i) + 1] = static_cast<uint8_t>(s >> 8);
        }
        done += n;
    }
    lpWaveHdr.dwBytesRecorded = lpWaveHdr.dwBufferLength;
    MoreBuffers = KeepPlaying;
}

}  // namespace korvane
