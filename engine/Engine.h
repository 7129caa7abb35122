// The voice: its state, note control, envelopes, modulation and the render loop.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <thread>

#include "engine/DelayLine.h"
#include "engine/EngineRandom.h"
#include "engine/Envelope.h"
#include "engine/FastMath.h"
#include "engine/Filter.h"
#include "engine/Knobs.h"
#include "engine/Numeric.h"
#include "engine/OutputStages.h"
#include "engine/PanelPositions.h"
#include "engine/SampleOps.h"
#include "engine/SpscQueue.h"
#include "engine/WaveTables.h"

namespace korvane {

inline constexpr int kSampleRate = 44100;
inline constexpr int kBufferSamples = 441;

// One output buffer as the stream hands it over: 16-bit little-endian mono samples.
struct WaveHdr {
    uint8_t* lpData = nullptr;
    uint32_t dwBufferLength = 0;  // bytes, a whole number of samples
    uint32_t dwBytesRecorded = 0;
};

// The step tick the render loop calls when a step is due.
class SequencerClock {
public:
    virtual ~SequencerClock() = default;
    virtual void MMHiTimer1Timer() = 0;
};

// The user-interface state PlayNote reads: the glide time and the LFO retrigger switches.
struct NoteControls {
    int32_t glideTime = 1;
    bool retrigger1 = false, retrigger2 = false;
};

// How hard a note was played, as the gains on the volume envelope's level at the amplifier
// and on the filter envelope's level at the cut-off: levels are multiplied by a gain and
// shifted down 15 bits, so kFull (every sequencer note, and any note while the velocity
// amounts are 0) leaves them exactly as they are.
struct VelocityGains {
    static constexpr int32_t kFull = 32768;
    int32_t volume = kFull, filter = kFull;
    // The gain for velocity 1..127 and an amount of 0..100 (% of the range velocity spans):
    // kFull - amount x (127 - velocity) x kFull / 12700, truncated; at 0 %, kFull.
    static int32_t gain(int32_t amount, int32_t velocity);
    // An envelope level (0..32768) through a gain.
    static int32_t scaled(int32_t level, int32_t gain) {
        return static_cast<int32_t>((static_cast<int64_t>(level) * gain) >> 15);
    }
};

// A change the user-interface thread hands to the render loop as one piece. A note carries
// the controls as they stood when it was played, so that a knob turned or a switch clicked
// after it, before the render loop takes it, does not change it. A bend carries its factor
// in freq1.
struct EngineCommand {
    enum Kind : uint8_t { kPlayNote, kReleaseNote, kRun, kBend } kind = kPlayNote;
    extended freq1 = 0, freq2 = 0;
    NoteControls controls;
    VelocityGains velocity;
    void (*run)(void*) = nullptr;
    void* context = nullptr;
};

// ModSource indexes.
enum ModIndex : int {
    kModNone = 0,
    kModLfo1 = 1,
    kModLfo1Neg = 2,
    kModLfo2 = 3,
    kModLfo2Neg = 4,
    kModVolEnv = 5,
    kModVolEnvNeg = 6,
    kModFiltEnv = 7,
    kModFiltEnvNeg = 8,
    kModNoise = 9,
    kModOsc1 = 10,
    kModOsc2 = 11,
    kModCount = 12
};

// Selector item index of ComboBox8 -> ModSource index of the ring carrier.
inline constexpr int32_t kRingSources[6] = {0, 1, 3, 10, 11, 9};

// An envelope time knob's stage time in milliseconds, 10^(position / 1000), as a float.
float32 envelopeStageTime(int32_t position);

class Engine {
public:
    explicit Engine(PanelPositions& panel);
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ---- start-up ----
    // The voice's start values (everything InitGlobal sets apart from the panel's parts).
    void InitVoice();
    // Every computed parameter from the panel's current positions and the selectors at "None",
    // in the order DisplayInit runs the handlers.
    void applyPanel();
    // InitVoice, then applyPanel: an engine that runs without any window.
    void InitGlobal();
    void do_sine_table() { waveTables.do_sine_table(random); }

    // ---- parameters from the panel (user-interface thread) ----
    // Computes the parameter a knob drives from its position; knobs the render loop reads
    // itself have nothing to compute. A sustain knob recomputes its decay and release rates.
    void applyKnob(int wheel);
    // Stores a selector's choice: rows 1..6 (ComboBox1..6) and 8 (ComboBox8). A row without a
    // selection (-1, or an index outside its list) stores "None"; the ring row keeps its value.
    void setSelector(int combo, int itemIndex);

    // ---- notes ----
    // Direct forms: the audio thread, or any thread while no stream runs.
    void PlayNote(extended Freq1, extended Freq2) { PlayNote(Freq1, Freq2, noteControls()); }
    void PlayNote(extended Freq1, extended Freq2, const NoteControls& controls, VelocityGains velocity = {});
    // The controls PlayNote reads, as they stand now.
    NoteControls noteControls() const {
        return {GlideTime.load(), panel.LEDButton17.load(), panel.LEDButton23.load()};
    }
    void ReleaseNote();
    // From the user-interface thread: applied at the next buffer while a stream runs
    // (never half applied), directly otherwise; they never touch the voice while the render
    // loop may run, never wait and never drop a command. Called on the thread that renders
    // (between its blocks), they apply at once, after anything still queued. Should the queue
    // be full (the render loop takes no buffers for a while), the commands wait in order in a
    // list of the user-interface thread, handed on by the next of these calls or
    // handOnWaiting(), and applied by the stop at the latest. Always true.
    bool uiPlayNote(extended Freq1, extended Freq2, VelocityGains velocity = {});
    bool uiReleaseNote();
    // The pitch wheel: a factor on both oscillators' frequencies, taken after the glide and
    // before the octave, semitone and FM factors (which multiply in that order, as without a
    // bend); the filter's key tracking follows the note, unbent. Exactly 1 leaves every
    // increment as it was. It holds across notes, as a wheel does.
    void BendPitch(extended factor);
    bool uiBendPitch(extended factor);
    // Runs fn(context) on the render thread before the next buffer (directly when stopped).
    bool uiRun(void (*fn)(void*), void* context);
    // The user-interface thread's timer: hands on what waits for room in the queue.
    void handOnWaiting();
    // For a host that drives the instrument between its blocks on the thread that renders them
    // (the offline renderer, the plugin's run): what that thread hands to the ui* calls is
    // applied at once, as no other thread takes it off the queue. Until the stream stops.
    void markRenderThread() { renderThread_.store(std::this_thread::get_id(), std::memory_order_relaxed); }
    // The render thread: applies what the user-interface thread queued, as a buffer's start does
    // (a callback takes it before the MIDI events of its period).
    void applyPending() { drainCommands(); }
    // Told by the thread that starts and stops the stream. Stopping applies what is pending.
    void setStreamRunning(bool running);
    bool streamRunning() const { return streamRunning_; }

    // ---- rendering ----
    void MMWaveOut1BufferLoad(WaveHdr& lpWaveHdr, bool& MoreBuffers);
    // Renders n samples into out (host byte order); the buffer form above uses this.
    void render(int16_t* out, int n);
    void setClock(SequencerClock* clock) { clock_ = clock; }
    // Off: every sample through the per-sample voice pass, also where a quiet run would take
    // it (what the proofs compare the quiet runs with). On by default.
    void setQuietRuns(bool on) { quietRuns_ = on; }
    // A host that renders the voice while the sequencer stands still (the plugin) holds the
    // step clock: rendered samples are then neither counted, gated nor ticked.
    void holdStepClock(bool held) { clockHeld_ = held; }
    bool stepClockHeld() const { return clockHeld_; }

    // Clears the delay memory: at once while no stream runs, else on the render thread before
    // its next buffer.
    void clearDelay() {
        if (!streamRunning_) delay.clear();
        else uiRun([](void* engine) { static_cast<Engine*>(engine)->delay.clear(); }, this);
    }

    void NewEnvelope();

    // ---- state ----
    PanelPositions& panel;
    EngineRandom random;
    WaveTables waveTables;
    DelayLine delay;
    LowPassFilter filter;
    int32_t ModSource[kModCount] = {};

    // Computed parameters: written by the panel handlers, read by the render loop.
    Relaxed<int32_t> Osc1Wave{0}, Osc2Wave{0};
    Relaxed<float32> Osc1OctaveMul{0}, Osc2OctaveMul{0};
    Relaxed<float32> Osc1SemitoneMul{0}, Osc2SemitoneMul{0};
    Relaxed<float32> Osc1DetuneHz{0}, Osc2DetuneHz{0};
    Relaxed<int32_t> LFO1Wave{0}, LFO2Wave{0};
    Relaxed<float32> LFO1Rate{0}, LFO2Rate{0};
    Relaxed<int32_t> ModSelOsc1FM{0}, ModSelOsc2FM{0}, ModSelOsc1PWM{0}, ModSelOsc2PWM{0};
    Relaxed<int32_t> ModSelMixer{0}, ModSelCutoff{0}, RingModSource{0};
    Relaxed<int32_t> FilterType{0};
    Relaxed<int32_t> GlideTime{0};
    Relaxed<float32> VolAttackRate{0}, VolDecayRate{0}, VolReleaseRate{0};
    Relaxed<float32> FiltAttackRate{0}, FiltDecayRate{0}, FiltReleaseRate{0};
    Relaxed<int32_t> VolSustain{0}, FiltSustain{0};

    // Note and glide state: owned by the render thread while a stream runs.
    extended Osc1Freq = 0, Osc2Freq = 0, PrevOsc1Freq = 0, PrevOsc2Freq = 0;
    extended PitchBend = 1.0L;
    VelocityGains Velocity;
    bool GlideUp = false, GlideDown = false;
    extended GlideStep1 = 0, GlideStep2 = 0, GlideTarget1 = 0, GlideTarget2 = 0;
    uint32_t Osc1Phase = 0, Osc2Phase = 0;
    int32_t LFO1Phase = 0, LFO2Phase = 0;
    int32_t LFO1Random = 0, LFO2Random = 0;
    uint8_t VolEnvStage = kAttack, FiltEnvStage = kAttack;
    float32 VolEnvLevel = 0, FiltEnvLevel = 0;
    int32_t VolEnvOut = 0, FiltEnvOut = 0;
    bool StretchActive = false, StretchFirstNote = false;
    Relaxed<bool> AudioRunning{false};
    bool KeepPlaying = true;

    // Step clock: lengths from the sequencer, the count kept by the render loop.
    Relaxed<int32_t> StepSamples{0}, GateSamples{0}, StepSampleCount{0};

private:
    // What the panel and its handlers set, read once per chunk of samples and in the form the
    // render loop uses. The panel changes at its own pace, so a change that lands at the start
    // of the next chunk (10 ms at most) sounds as one made a moment later. The step clock's
    // values (the lengths, the gate slider, the sequencer mode) are kept apart (StepCounter):
    // the tick changes them from inside the loop.
    // An oscillator's wave: a table, or the variable pulse (table nullptr) with its width's
    // knobs. A pulse nothing in the voice pass reads (no FM, width or cut-off source) is made
    // later, in a pass of its own (later).
    struct OscillatorWave {
        const int32_t* table;
        int32_t pwAmount, pwSource, pwKnob, pwFloor;
        bool later;
    };
    struct VoiceParams {
        OscillatorWave wave1, wave2;
        const int32_t* lfo1Values;  // the wave table, or the held random value
        const int32_t* lfo2Values;
        uint32_t lfo1Mask, lfo2Mask;  // for the table index: 0 for the held value
        double osc1Octave, osc1Semitone, osc2Octave, osc2Semitone;
        // A modulation source is read only when its amount is not 0 (then it changes nothing):
        // with the amount at 0 the source index is kModNone, whose value is always 0.
        int32_t fm1Amount, fm1Source, fm2Amount, fm2Source;
        int32_t mixerSource, ringAmount, ringSource;
        VoiceMix mix;
        int32_t lfo1Inc, lfo2Inc;
        int32_t cutoffKnob, resonanceKnob, envModKnob, trackKnob, cutoffAmount, cutoffSource, filterType;
        EnvelopeRates vol, filt;
        bool sync;
        OutputKnobs output;
        // Nothing the voice pass computes reads the matrix (no FM, width or cut-off source,
        // and the mixes read no LFO): a run without glide may take renderQuietRun.
        bool quiet;
    };
    void loadParams(VoiceParams& prm);
    // The volume and filter envelopes' knobs, one form for both.
    struct EnvelopeKnobs {
        Knob attack;
        Relaxed<float32> Engine::*attackRate;
        Relaxed<float32> Engine::*decayRate;
        Relaxed<float32> Engine::*releaseRate;
        Relaxed<int32_t> Engine::*sustain;
    };
    static const EnvelopeKnobs kVolumeEnvelope, kFilterEnvelope;
    // stage 0..3: attack, decay, sustain, release.
    void applyEnvelopeKnob(const EnvelopeKnobs& env, int stage, int32_t pos);
    // The step clock as one chunk runs it: the count (kept here and stored back before a tick
    // and at the chunk's end, as the tick resets it), and the lengths, read with the parameters
    // and again after every tick (which may change them). The gate releases the note only in
    // the "Internal" mode, with the gate slider below its top and no stretch: otherwise its
    // length is one the count never reaches; the same for the tick without a clock.
    // next is the count at which the clock has something to do: once the gate has released
    // the note, releasing it again changes nothing until a tick plays the next one.
    struct StepCounter {
        int32_t count, gate, step, next;
    };
    void readStepLengths(StepCounter& c) const {
        if (clockHeld_) {
            c.gate = c.step = c.next = INT32_MAX;
            return;
        }
        const bool gated = panel.GateSlider1 < kGateMax && !StretchActive && panel.RadioButton1;
        c.gate = gated ? GateSamples.load() : INT32_MAX;
        c.step = clock_ != nullptr ? StepSamples.load() : INT32_MAX;
        c.next = std::min(c.gate, c.step);
    }
    // Taken and given by value, so that the render loop keeps the counter in registers.
    StepCounter stepEvent(StepCounter c);
    static EnvelopeRates envelopeRates(const Relaxed<float32>& attack, const Relaxed<float32>& decay,
                                       const Relaxed<float32>& release, const Relaxed<int32_t>& sustain);

    // One sample in parts: the voice up to the mixes' inputs and the filter's cut-off (in the
    // units LowPassFilter::cutoffUnits gives), the step clock and the envelopes (giving the
    // volume envelope's output), then the mixes (the stages' input), the filter's coefficients,
    // its stages, then the output stages.
    struct VoiceOutput {
        float32 x;             // the stages' input, from the mixes
        int32_t envOut;        // the volume envelope, for the amplifier
        FilterCoefficients k;  // from the cut-off, in their own pass
        int32_t v;             // the stages' output
    };
    // A chunk's samples as the passes hand them on: the voice pass gives the mixes' inputs,
    // the cut-off and VoiceOutput's envelope; the mixes give the stages' input, the coefficients
    // pass their coefficients, the stages their output.
    // A pulse made later has its phase and width source kept by the voice pass.
    // The arrays the passes in lanes run over hold a whole number of lane-fulls of either width
    // past any chunk's samples, and the four zeros padLanes writes after them: what the lanes
    // make of those is never read back.
    static constexpr int kChunkLanes = kBufferSamples + 4;
    struct PulseInputs {
        uint32_t phase[kChunkLanes];
        int32_t pwSource[kChunkLanes];
    };
    struct VoiceChunk {
        VoiceOutput voice[kChunkLanes];
        int64_t cutoffUnits[kBufferSamples];
        int32_t s1[kChunkLanes], s2[kChunkLanes], noise[kChunkLanes];
        int32_t mixerSource[kChunkLanes], ringSource[kChunkLanes];
        int32_t filtEnvOut[kBufferSamples];  // the filter envelope, from the envelopes' pass
        int32_t shaped[kBufferSamples];      // amplified and distorted, for the delay and the volume
        PulseInputs pulse1, pulse2;
    };
    // The voice's state as the voice pass carries it from sample to sample: taken from the
    // engine at the start of a chunk and given back before a step tick (which plays and releases
    // notes through the engine, and may draw random numbers) and at the chunk's end. Held in
    // locals, the compiler keeps them in registers; as members, any store into the modulation
    // sources or the chunk's arrays might be one of them, and every sample would load and store
    // them all.
    struct RunningVoice {
        uint32_t osc1Phase, osc2Phase;
        int32_t lfo1Phase, lfo2Phase;
        uint8_t volStage, filtStage;
        float32 volLevel, filtLevel;
        int32_t volOut, filtOut;
        EngineRandom random;
        bool gliding, derivedStale;
        VelocityGains velocity;
    };
    RunningVoice takeVoice() const;
    // The filter envelope's level as the cut-off takes it: through the note's velocity gain.
    static int32_t filterEnvelope(const RunningVoice& v) {
        if (v.velocity.filter == VelocityGains::kFull) [[likely]]
            return v.filtOut;
        return VelocityGains::scaled(v.filtOut, v.velocity.filter);
    }
    void giveVoice(const RunningVoice& v);
    // An oscillator's phase increment changes only with its FM source's value, the note (and
    // glide) and the knobs: both are kept with the source values they were computed for (and the
    // FM factors of those), and recomputed together (in one pair of lanes) when either value
    // moves or the frequency products are stale.
    struct PitchCache {
        int32_t source1 = INT32_MIN, source2 = INT32_MIN;
        float32 fm1 = 1, fm2 = 1;  // the FM factors for the two sources
        int32_t inc1 = 0, inc2 = 0;
    };
    // Values the voice pass derives from the note and the knobs and keeps between them, within
    // a chunk: phaseBase of each oscillator and the filter's cutoffBase, recomputed when stale;
    // the increments, also kept by their sources' values. Stale after a note, a glide step and
    // at a chunk's start (its knob values may be new).
    struct Derived {
        extended osc1Bent = 0, osc2Bent = 0;  // the frequencies after glide and bend
        double osc1Base = 0, osc2Base = 0;
        int64_t cutoffBase = 0;
        PitchCache pitch;
    };
    // kStepEvent: the sample on which the step clock's count reaches its next event; the
    // others take their envelopes from the envelopes' pass.
    template <bool kStepEvent>
    void renderVoice(const VoiceParams& prm, StepCounter& clock, RunningVoice& v, Derived& d,
                     VoiceChunk& chunk, int i);
    // The voice pass's pieces both forms share: the values derived from the note and the knobs
    // when stale, the phases' advance at a sample's end, the envelopes' outputs.
    void refreshDerived(const VoiceParams& prm, RunningVoice& v, Derived& d);
    struct PhaseSteps {
        int32_t osc1, osc2, lfo1, lfo2;  // the increments
        bool sync;
    };
    void advancePhases(const PhaseSteps& steps, RunningVoice& v);
    // A sample's envelope outputs from the envelopes' pass into the running voice and the matrix.
    void takeEnvelopes(const VoiceParams& prm, RunningVoice& v, int32_t volOut, int32_t filtOut);
    // renderVoice<false> for the samples start..stop-1 of a quiet run (VoiceParams::quiet, no
    // glide): the increments hold for the run, so the loop from sample to sample keeps only its
    // chain (phases, noise, the LFOs' draws), and the cut-offs, the mixes' sources and what the
    // matrix holds at the run's end come after it, as the per-sample form gives them.
    // Out of line, the voice taken and given by value: the per-sample loop keeps its own in
    // registers.
    [[gnu::noinline]] RunningVoice renderQuietRun(const VoiceParams& prm, RunningVoice v, Derived& d,
                                                  VoiceChunk& chunk, int start, int stop);
    // Four zeros into the pulses' and the mixes' inputs past the chunk's n samples.
    static void padLanes(VoiceChunk& chunk, int n);
    void renderPulses(const VoiceParams& prm, VoiceChunk& chunk, int n);
    void renderMixes(const VoiceParams& prm, VoiceChunk& chunk, int n);
    template <bool kRing, bool kNoise>
    void renderMixes(const VoiceParams& prm, VoiceChunk& chunk, int n);
    void renderSamples(int16_t* out, int n);
    // One sample of both envelopes: levels, stages and outputs, and their modulation sources.
    void newEnvelope(const EnvelopeRates& vol, const EnvelopeRates& filt, uint8_t& volStage,
                     float32& volLevel, int32_t& volOut, uint8_t& filtStage, float32& filtLevel,
                     int32_t& filtOut);
    void drainCommands();
    // The user-interface thread applies what waited for room, the stream being stopped.
    void applyWaiting();
    bool post(const EngineCommand& c);
    void apply(const EngineCommand& c);

    void pitches(const VoiceParams& prm, Derived& d, int32_t source1, int32_t source2);
    FmFactorTable fmTable1_, fmTable2_;
    bool derivedStale_ = true;  // Derived is stale: after a note or a glide step
    bool gliding_ = false;      // GlideUp or GlideDown, and a frequency still off its target
    // The distortion's logarithms, shared by every engine: built here, when the first engine is
    // made, never by the render loop.
    const double* sampleLogs_ = fastmath::sampleLogs();

    bool quietRuns_ = true;  // setQuietRuns

    // Whether the mixes and the filter's coefficients take four samples at a time (AVX2).
    bool fourLanes_ = fourLanesAvailable();

    SequencerClock* clock_ = nullptr;
    bool clockHeld_ = false;
    SpscQueue<EngineCommand, 1024> commands_;
    // The user-interface thread's commands that found the queue full, oldest first.
    std::deque<EngineCommand> waiting_;
    std::atomic<std::thread::id> renderThread_{};
    static_assert(std::atomic<std::thread::id>::is_always_lock_free, "the render loop marks its thread");
    Relaxed<bool> streamRunning_{false};
};

}  // namespace korvane
