// Note messages on the chosen MIDI channel play the voice: last-note priority, released when
// every held key is up; the pitch wheel bends both oscillators and a note's velocity may
// soften it. Every message is shown as "Last midi message". The keyboards on screen and on the
// computer play through the same notes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/Numeric.h"
#include "midi/PlayingOptions.h"

namespace korvane {

class Engine;
class NoteTable;

class MidiHandler {
public:
    static constexpr int32_t kWheelCentre = 8192;

    MidiHandler(Engine& engine, const NoteTable& notes) : engine_(engine), notes_(notes) {}

    // One event's three bytes (missing bytes 0), on the user-interface thread: a note reaches
    // the voice at the render loop's next buffer, with the controls as they stand now.
    void DoEvent(uint8_t status, uint8_t data1, uint8_t data2);
    // One event on the render thread (or any thread while no stream runs): its note or bend
    // reaches the voice at once, to the sample. Nothing is shown and controllers are left to the
    // windows; nothing allocates or waits. A host uses either this or DoEvent, not both.
    void playEvent(uint8_t status, uint8_t data1, uint8_t data2);
    // Where another handler plays the notes on the render thread (Live mode's callback), this
    // one's DoEvent only shows the messages and hands controllers on.
    void setShowOnly(bool on) { showOnly_ = on; }
    // A key came up: the voice is released when the count of held keys returns to 0. A note-off
    // while no key is counted as held changes nothing.
    void MidiOFF();
    // A key went down at velocity 1..127 (a note-on that passed the channel test). A key beyond
    // the table plays as its empty entries do.
    void NoteOn(uint8_t key, uint8_t velocity);

    // Each byte as two upper-case hex digits, separated by single blanks: "90 3C 64".
    static std::string messageText(uint8_t status, uint8_t data1, uint8_t data2);

    // The pitch wheel's factor for a position 0..16383 (8192 the centre) and a range in
    // semitones: 2^(range x offset / 12), the offset (position - 8192) / 8192 below the centre
    // and / 8191 above it, so both ends reach the whole range. The exponent is one division in
    // extended precision, the power the C library's exp2l; the centre gives exactly 1.
    static extended bendFactor(int32_t position, int32_t range);

    // Note-ons not yet matched by a note-off.
    int32_t HeldNotes = 0;
    // The "Last midi message" field.
    std::string Edit1;
    // A controller message on the chosen channel, after it is shown (MIDI learn listens here).
    std::function<void(uint8_t controller, uint8_t value)> OnController;

    // Applied from the next message on. A new bend range re-bends the wheel where it stands.
    void setOptions(const PlayingOptions& options);
    const PlayingOptions& options() const { return options_; }
    // The wheel's last position.
    int32_t wheel() const { return wheel_; }

private:
    // The voice's part of both: direct plays it at once, else through the engine's queue.
    // Returns false for a message that is not the voice's (a controller, another channel's).
    bool voiceEvent(uint8_t status, uint8_t data1, uint8_t data2, bool direct);
    void noteOn(uint8_t key, uint8_t velocity, bool direct);
    void noteOff(bool direct);
    void bend(int32_t position, bool direct = false);

    Engine& engine_;
    const NoteTable& notes_;
    PlayingOptions options_;
    int32_t wheel_ = kWheelCentre;
    extended factor_ = 1.0L;
    bool showOnly_ = false;
};

}  // namespace korvane
