// The one way to change the instrument from outside the engine and the window models:
// korvane-render, the plugin and the device callback drive it through this; the window models
// (the front panel, MIDI learn, the setup dialog's MIDI input, the file commands) are its
// windows.
//
// Threads. Each operation says which thread may call it:
// - render thread: the thread that renders (the stream's service thread, the device's
//   callback, the plugin's run()), inside a block, between samples. Applied at once, to the
//   sample; never waits, locks, allocates or logs.
// - user-interface thread: the thread the windows run on. A note is queued for the render loop
//   with the UI state it reads (glide, retrigger); everything else is as the windows do it.
// - host thread: the user-interface thread where there are windows; in a host without windows
//   (the plugin) the render thread, between samples, never waiting or allocating.
//
// With windows attached (attachWindows), a change goes through the window's own control, so its
// handler runs and its message and lights show exactly as for the user's own change; without,
// the same change is made to the instrument directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/InstrumentCore.h"
#include "engine/Knobs.h"
#include "files/PatchRecord.h"
#include "files/SeqRecord.h"
#include "files/StateRecord.h"
#include "midi/PlayingOptions.h"
#include "midi/Tuning.h"
#include "sequencer/PhraseClip.h"

namespace korvane {

// One MIDI message at a frame of the block being rendered.
struct BlockEvent {
    uint32_t frame;
    uint8_t status, data1, data2;
};

// What a step or the current phrase has that the sequencer window edits. Directions count in
// the order the tick applies them: Forward, Alternate, Reverse, Random.
enum class StepField : uint8_t { kNote, kOctave, kPlay, kStretch };
enum class PhraseField : uint8_t { kSteps, kGate, kDirection };

// The windows' side of the operations that windows show (the window models implement it).
class ControlWindows {
public:
    virtual ~ControlWindows() = default;
    virtual void setKnob(int wheel, int32_t position) = 0;
    virtual void setSwitch(int button, bool on) = 0;
    virtual int selected(int combo) const = 0;
    virtual void select(int combo, int itemIndex) = 0;
    virtual void setPlaying(bool on) = 0;
    virtual void choosePhrase(int phrase) = 0;
    virtual void setTempo(int32_t tempo) = 0;
    virtual void useOwnTempo() = 0;
    virtual void loadPatch(const uint8_t* bytes, size_t got) = 0;
    virtual void loadSequence(const uint8_t* bytes, size_t got) = 0;
    virtual void loadState(const uint8_t* bytes, size_t got) = 0;
    virtual PatchRecord patch() const = 0;
    virtual std::string displayLine() const = 0;
    virtual int litStep() const = 0;
    virtual void poll() = 0;
};

class InstrumentControl {
public:
    // The core must be started (start(), or the windows' creation) before anything else.
    explicit InstrumentControl(InstrumentCore& core) : k_(core) {}
    InstrumentControl(const InstrumentControl&) = delete;
    InstrumentControl& operator=(const InstrumentControl&) = delete;

    // Host thread, once, before anything else, in a host without windows: the voice, the note
    // table and the sequencer at their start values, as the windows' creation leaves them.
    void start();
    // The windows that show the changes; null for none. Before any other call.
    void attachWindows(ControlWindows* windows) { windows_ = windows; }

    // ---- the sound's controls (host thread) ----
    // A knob turned to position: held to its range; on a real change its parameter is computed.
    void setKnob(Knob knob, int32_t position);
    int32_t knob(Knob knob) const { return k_.positions.wheel(number(knob)); }
    // A sound switch set on or off (a click when it differs).
    void setSwitch(SoundSwitch s, bool on);
    bool switchOn(SoundSwitch s) const;
    // A selector's item chosen (an index outside its list changes nothing); -1 without one.
    void select(Selector selector, int itemIndex);
    int selected(Selector selector) const;

    // ---- playing ----
    // Host thread: the MIDI channel, pitch-bend range and velocity amounts, from the next
    // message on; every key's frequency from keys, or from the program's own table.
    void setPlayingOptions(const PlayingOptions& options) { k_.midi.setOptions(options.limited()); }
    void retune(const TunedKeys& keys) { k_.notes.retune(keys); }
    void useOwnTuning() { k_.notes.CalcFreqs(); }
    // Host thread, before rendering: the voice released at level 0, silent until its first note
    // (where the program's voice sounds its start-up pitch as soon as the stream starts).
    void silenceVoice();

    // ---- notes ----
    // Render thread: a MIDI message now, at the sample about to be rendered. Notes and the pitch
    // wheel on the chosen channel play the voice; controllers and everything else are ignored
    // here (a host with windows hands a copy to them for the "Last midi message" field and MIDI
    // learn).
    void midiNow(uint8_t status, uint8_t data1, uint8_t data2) { k_.midi.playEvent(status, data1, data2); }
    // User-interface thread: a MIDI message as the setup dialog's input receives it (DoEvent):
    // shown, learned from, and its note queued for the render loop.
    void midiEvent(uint8_t status, uint8_t data1, uint8_t data2) { k_.midi.DoEvent(status, data1, data2); }

    // ---- rendering (render thread) ----
    // Host thread, in a host that changes the instrument between its blocks on the thread that
    // renders them (korvane-render, the plugin's run()): what it queues applies at once.
    void renderOnThisThread() { k_.engine.markRenderThread(); }
    // n samples at 44100 Hz, host byte order.
    void render(int16_t* out, int n) { k_.engine.render(out, n); }
    // A block of frames samples with its MIDI messages, each applied on its frame (frames past
    // the block count as its end); events in frame order.
    void renderBlock(int16_t* out, int frames, const BlockEvent* events, size_t count);

    // ---- the sequencer ----
    // Host thread: Play and Stop (both Play switches follow), the phrase chosen (queued while
    // playing), the tempo (1..280) and the mode ("Internal", or "External (MIDI)").
    void play();
    void stop();
    bool playing() const { return k_.store.SeqRunning; }
    void choosePhrase(int phrase);
    void setTempo(int32_t tempo);
    void setExternalMode(bool external) { k_.positions.RadioButton1 = !external; }
    // Render thread, a host that keeps the sequencer on its own grid (the plugin following its
    // host's transport): the step clock held while the sequence stands still; the steps from
    // step 1 of the current phrase; a step length in samples, which a step already running
    // longer finishes first; the next rendered sample ending the step (call endGridStep after
    // rendering it); and the sequencer's own tempo again.
    void holdStepClock(bool held) { k_.engine.holdStepClock(held); }
    void restartSequence();
    void setHostStep(int32_t samples);
    void beginGridStep();
    void endGridStep(int32_t samples);
    void useOwnTempo();
    // Host thread: the phrase queued to play next, and the play position as a Stop leaves it,
    // with phrase queued and made current at step 1.
    int nextPhrase() const { return limited(k_.store.NextPhrase, 1, kPhrases); }
    // Host thread, a host without windows (with them, the sequencer window is where the steps
    // are edited, and these change nothing): a field of step 1..16 of the current phrase, or of
    // the current phrase itself, written as the sequencer window's control writes it, held to
    // the control's range; the tick plays it from its next step. A new gate applies at once.
    void editStep(int step, StepField field, int32_t value);
    void editPhrase(PhraseField field, int32_t value);
    // The same host: the current phrase's steps (every per-step field) copied, and pasted over
    // the current phrase's, which keeps its length, gate and direction, as the sequencer
    // window's Copy and Paste do; the clipboard starts zero-filled and keeps what it holds.
    void copyPhrase();
    void pastePhrase();
    void restorePlayPosition(int phrase);

    // ---- loads and saves from bytes (host thread) ----
    // As many of a file's first bytes as it gave (got, at most the record's size) over the
    // program's image of that record, then onto the instrument as the File menu loads it (the
    // message aside). got 0 changes nothing.
    void loadPatch(const uint8_t* bytes, size_t got);
    void loadSequence(const uint8_t* bytes, size_t got);
    void loadState(const uint8_t* bytes, size_t got);
    // The records as a save would write them now.
    PatchRecord patch() const;
    SeqRecord sequence() const;
    StateRecord::Bytes state() const;

    // ---- what the windows show (user-interface thread) ----
    // The front panel's display line; empty without windows.
    std::string displayLine() const;
    // The sequencer's lit step: the one heard, with windows; the one the tick lit last, without.
    int litStep() const;
    // The changes the tick made for the windows (the lit step, the phrase made current), taken
    // as the program's timer takes them. A host without windows calls it too (on the render
    // thread, between blocks), so that they do not pile up.
    void poll();

private:
    void applyPatch();
    void applySequence();
    // The sequencer window's tempo and gate conversions, and its showing of phrase p.
    void tempoConversion();
    void gateConversion();
    void showPhrase(int p);

    InstrumentCore& k_;
    ControlWindows* windows_ = nullptr;
    // Without windows, what the windows' controls would hold: the selectors' items, the tempo
    // and the gate shown, and the images of the records a load goes over.
    int selected_[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t tempo_ = 60;    // the tempo spin's design-time value
    int32_t gate_ = 16384;  // the gate slider's
    PhraseClip clip_{};  // what Copy took
    PatchRecord patchImage_;
    SeqRecord seqImage_;
    StateRecord::Bytes stateImage_{};
};

}  // namespace korvane
