// One plugin instance: the whole instrument, driven by the host's blocks. The host's control
// ports, notes, transport and file loads reach the instrument at the frames they carry; the
// engine renders between them, at 44100 Hz, through the resampler when the host runs at
// another rate.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/InstrumentControl.h"
#include "app/InstrumentCore.h"
#include "midi/ScalaFile.h"
#include "midi/Tuning.h"
#include "plugin/ControlPorts.h"
#include "plugin/HostTransport.h"
#include "plugin/PluginState.h"
#include "plugin/SequenceMessages.h"

namespace korvane {

// The plugin's file-path properties.
enum class FileKind : uint8_t { kPatch, kSequence, kState, kScale, kMapping };

class Resampler;

class KorvanePlugin {
public:
    // The longest block beginBlock takes; the binding cuts a host's longer blocks.
    static constexpr uint32_t kMaxBlock = 4096;

    // Throws std::invalid_argument for a rate it cannot serve.
    explicit KorvanePlugin(double hostRate);
    ~KorvanePlugin();
    KorvanePlugin(const KorvanePlugin&) = delete;
    KorvanePlugin& operator=(const KorvanePlugin&) = delete;

    double hostRate() const { return hostRate_; }

    // ---- ports ----
    void connectControl(size_t index, const float* value) { controls_[index] = value; }
    void connectOutput(float* out) { out_ = out; }
    void connectLatency(float* latency) { latency_ = latency; }
    void connectStep(float* step) { step_ = step; }

    // ---- the host's calls ----
    // A fresh start of the voice, keeping the sound and the sequence.
    void activate();

    // A block of at most kMaxBlock frames, in parts: begin reads the control ports and applies a finished file load; the
    // events go in at their frames, in order; end renders the rest and gives the block out.
    void beginBlock(uint32_t frames);
    void midi(uint32_t frame, const uint8_t* msg, uint32_t size);
    void transport(uint32_t frame, const HostTransport::Report& report);
    // The window's edits of the current phrase, and the phrase it chose (queued while playing).
    void editStep(uint32_t frame, int step, StepField field, int32_t value);
    void editPhrase(uint32_t frame, PhraseField field, int32_t value);
    void choosePhrase(uint32_t frame, int phrase);
    void copyPhrase(uint32_t frame);
    void pastePhrase(uint32_t frame);
    void endBlock();

    // The current phrase as the window shows it (the audio thread, or no run()).
    PhraseView phraseView() const;

    // ---- files (the worker's side, not the audio thread) ----
    // Reads the file and hands its bytes to the next block start. Returns the log line: the load
    // message as the File menu shows it, or why nothing was loaded.
    std::string loadFile(FileKind kind, const std::string& path);

    // ---- session state ----
    // Any thread, also while run() runs: the state as the last block start left it.
    PluginState saveState();
    // Not while run() runs (the host's instantiation class).
    void restoreState(const PluginState& state);

    // The instrument, for tests and the benchmark.
    InstrumentCore& instrument() { return *k_; }
    InstrumentControl& control() { return *control_; }
    int32_t lastPortValue(size_t index) const { return lastPort_[index]; }

private:
    void readControls();
    // The note table the Tuning port names.
    void applyTuning();
    // The MIDI channel, bend range and velocity amounts of the ports.
    void applyPlayingOptions();
    // A Scala scale or keyboard mapping, read on the worker; the keys go to the next block.
    std::string loadTuningFile(FileKind kind, const std::string& path);
    void applyPendingLoad();
    void syncPlay();
    void followTempo();
    // Renders the engine up to engine sample `to` of this block, with the host's step grid.
    void renderTo(int64_t to);
    void renderSpan(int64_t from, int64_t to);
    int64_t engineFrame(uint32_t hostFrame) const;
    void build();
    // The state as it stands, from the instrument itself (the audio thread, or no run()).
    PluginState captureState();
    // After a block start that changed the state: a copy for saveState.
    void publishState();
    void startResampler();

    double hostRate_;
    // Every key in equal temperament (A4 = 440 Hz), and in the Scala tuning last loaded.
    TunedKeys equalKeys_;
    TunedKeys scalaKeys_;
    bool haveScala_ = false;
    // The worker's: the scale and the mapping read so far.
    std::optional<ScalaScale> scale_;
    std::optional<KeyboardMapping> mapping_;
    // The instrument without windows, and the only way run() changes it.
    std::unique_ptr<InstrumentCore> k_;
    std::unique_ptr<InstrumentControl> control_;
    std::unique_ptr<Resampler> resampler_;  // none at 44100

    std::vector<const float*> controls_;
    std::vector<int32_t> lastPort_;
    // Each port's value as last read, in its bits: a host sets few controls, and most blocks
    // find every value as it was (a NaN no host sends at first, so that each is read once).
    std::vector<uint32_t> lastBits_;
    float* out_ = nullptr;
    float* latency_ = nullptr;
    float* step_ = nullptr;

    // The block being run: host frames counted since activation, the engine's samples too.
    uint32_t blockFrames_ = 0;
    int64_t hostFrame0_ = 0;
    int64_t engine0_ = 0;
    int64_t enginePos_ = 0;  // within the block
    bool ranSinceActivate_ = false;

    HostTransport transport_{44100.0};
    bool following_ = false;      // the host's transport is running the sequencer
    int64_t lastStepFrame_ = -1;  // engine sample of the last step put on the host's grid
    double followedPerStep_ = 0;
    int32_t followedStep_ = 0;  // the step length set while following

    // Rendered samples on their way out, as floats.
    static constexpr int kChunk = 1024;
    int16_t chunk_[kChunk];
    // The resampler's input, in pieces of one size.
    static constexpr size_t kPiece = 64;
    float piece_[kPiece];
    size_t pieceFill_ = 0;
    size_t pieceRoom_ = 0;
    // The resampler's output, read out block by block. The converter hands out its output in
    // bursts; the queue starts with as much silence as it can lag behind the plain ratio, so a
    // block never waits for it.
    std::vector<float> fifo_;
    size_t fifoLead_ = 0;
    size_t fifoFill_ = 0;
    uint64_t underruns_ = 0;
    float latencyFrames_ = 0;

public:
    // Blocks that found the resampler's output short (never, unless something is wrong).
    uint64_t underruns() const { return underruns_; }

    // The state for saveState, in two copies: run() writes the one saveState is not reading
    // and then makes it the published one; should saveState be reading the other, the
    // publication waits for a later block.
    PluginState snapshots_[2];
    std::atomic<int> published_{0};
    std::atomic<int> reading_{-1};
    bool stateChanged_ = true;

    // Finished file reads waiting for the next block start, taken in the order they were read:
    // the worker fills slots in turn, the block start empties them in turn.
    struct LoadSlot {
        std::atomic<bool> filled{false};
        FileKind kind = FileKind::kPatch;
        size_t got = 0;
        uint8_t bytes[StateRecord::kSize];
        TunedKeys keys;  // kScale: the keys of a Scala tuning
    };
    static constexpr size_t kSlots = 4;
    LoadSlot slots_[kSlots];
    // The worker's next slot once the audio thread has emptied it; nullptr when it stays full.
    LoadSlot* freeSlot();
    size_t slotWrite_ = 0;  // the worker's
    size_t slotRead_ = 0;   // the audio thread's
};

}  // namespace korvane
