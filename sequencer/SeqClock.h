// The step tick the render loop calls, the end of a pass, and the step timing it counts against.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/Engine.h"
#include "engine/SpscQueue.h"
#include "midi/NoteTable.h"
#include "sequencer/SeqStore.h"

namespace korvane {

class OutputControl;

// A change of the sequencer window the tick asks for. The window applies these in order when it
// polls; the audio thread only posts them.
struct WindowEvent {
    enum Kind : uint8_t { kStepLit, kPhraseCurrent } kind = kStepLit;
    int8_t number = 1;  // the step lit, or the phrase that became current
    uint64_t heardAt = 0;  // the stream's render position when it was made
};

class SeqClock final : public SequencerClock {
public:
    // Registers itself as the engine's step clock for its lifetime.
    SeqClock(Engine& engine, const NoteTable& notes, SeqStore& store);
    ~SeqClock() override;
    SeqClock(const SeqClock&) = delete;
    SeqClock& operator=(const SeqClock&) = delete;

    // Render thread: plays the current step and moves on by the phrase's direction.
    void MMHiTimer1Timer() override;
    // End of a pass (the tick, or Stop once the stream stands still): the queued phrase becomes
    // current with its values limited and its gate in effect; the window follows when it polls.
    void DoneSeq();

    // The stream whose render position stamps each window change; null stamps 0.
    void setStream(const OutputControl* stream) { stream_ = stream; }

    // Tempo conversion: the step length for a tempo.
    void applyTempo(int32_t tempo);
    // Gate conversion: the gate point for a phrase's gate, and the gate position the render
    // loop tests, both at once.
    void applyGate(int32_t gate);

    // User-interface thread: the next window change, in the order the tick made them.
    bool nextEvent(WindowEvent& e) { return events_.pop(e); }
    // True once after changes were dropped because the window did not poll for a long time;
    // the window then shows the state as it stands.
    bool takeEventsLost() { return eventsLost_.exchange(false); }
    // The step the tick lit last.
    int32_t litStep() const { return litStep_.load(); }

private:
    void post(WindowEvent::Kind kind, int32_t number);

    Engine& engine_;
    const NoteTable& notes_;
    SeqStore& store_;
    // Two changes a tick at most and a tick every 2381 samples at least: some seconds of room.
    SpscQueue<WindowEvent, 256> events_;
    std::atomic<bool> eventsLost_{false};
    Relaxed<int32_t> litStep_{1};
    const OutputControl* stream_ = nullptr;
};

}  // namespace korvane
