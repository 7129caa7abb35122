// The sequence store: sixteen phrases of sixteen steps, the tempo, and where playback stands.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/Numeric.h"
#include "engine/PanelPositions.h"

namespace korvane {

class Engine;

inline constexpr int kPhrases = 16;
inline constexpr int kSteps = 16;

// The ranges a phrase's values are limited to whenever it is shown.
inline constexpr int32_t kNoteMin = 1, kNoteMax = 37;
inline constexpr int32_t kOctaveMin = 1, kOctaveMax = 5;
inline constexpr int32_t kStepsMin = 1, kStepsMax = 16;
inline constexpr int32_t kGateMin = 1;  // up to kGateMax, which never releases
inline constexpr int32_t kTempoMin = 1, kTempoMax = 280;

// The persistent content of a sequence. Arrays are [phrase - 1][step - 1] and [phrase - 1].
// Every element is written whole and read whole, by either thread.
struct SeqData {
    Relaxed<int32_t> SeqNote[kPhrases][kSteps];
    Relaxed<int32_t> SeqSpare1[kPhrases][kSteps];
    Relaxed<int32_t> SeqSpare2[kPhrases][kSteps];
    Relaxed<int32_t> SeqOctave[kPhrases][kSteps];
    Relaxed<uint8_t> SeqPlay[kPhrases][kSteps];
    Relaxed<uint8_t> SeqStretch[kPhrases][kSteps];
    Relaxed<uint8_t> SeqSpareFlag[kPhrases][kSteps];
    Relaxed<int32_t> PhraseSteps[kPhrases];
    Relaxed<int32_t> PhraseGate[kPhrases];
    Relaxed<uint8_t> PhraseForward[kPhrases];
    Relaxed<uint8_t> PhraseReverse[kPhrases];
    Relaxed<uint8_t> PhraseRandom[kPhrases];
    Relaxed<uint8_t> PhraseAlternate[kPhrases];
    Relaxed<int32_t> SeqTempo;

    // The content every phrase has at start-up.
    void setDefaults();
    // Stores back, limited to its range, every value of phrase p that lies outside it. Values in
    // range are not written, so a concurrent edit from the window is never overwritten.
    void limitPhrase(int p);
    void limitTempo();
};

// Clamps a number read from the store to a range it must lie in before it is used.
inline int32_t limited(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The store, the play position and the run state, once for the whole run.
//
// The window edits single elements in place, which the tick sees at once. A sequence load
// replaces everything and must reach the tick as one change: it is written into the second
// buffer, which the tick does not read, and the render loop switches to it between two buffers.
class SeqStore {
public:
    explicit SeqStore(Engine& engine);
    SeqStore(const SeqStore&) = delete;
    SeqStore& operator=(const SeqStore&) = delete;

    // User-interface thread: the content the window shows and edits (a load's new content as
    // soon as the load has begun).
    SeqData& ui() { return data_[uiIndex_]; }
    // Audio thread: the content the tick plays.
    SeqData& audio() { return data_[audioIndex_.load()]; }

    // User-interface thread. beginReplace returns a buffer the tick does not read, to be filled
    // completely; from then on it is ui(). commitReplace hands it to the tick as one change.
    SeqData& beginReplace();
    void commitReplace();

    // Play position and run state.
    Relaxed<int32_t> CurPhrase{1};
    Relaxed<int32_t> NextPhrase{1};
    Relaxed<int32_t> CurStep{1};
    Relaxed<int32_t> RandomCount{0};
    Relaxed<bool> SeqRunning{false};
    Relaxed<bool> AltRising{false};
    Relaxed<bool> PassEnded{false};

private:
    static constexpr int kNonePending = -1;
    static constexpr int kBeingWritten = -2;
    // Runs on the render thread (or directly while no stream runs).
    static void takePending(void* self);

    Engine& engine_;
    SeqData data_[2];
    int uiIndex_ = 0;
    Relaxed<int> audioIndex_{0};
    // The buffer waiting to be taken by the render loop, or one of the two states above.
    std::atomic<int> pending_{kNonePending};
};

}  // namespace korvane
