// Note messages on MIDI channel 1 play the voice: last-note priority, released when every held
// key is up. Every message is shown as "Last midi message".
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace korvane {

class Engine;
class NoteTable;

class MidiHandler {
public:
    MidiHandler(Engine& engine, const NoteTable& notes) : engine_(engine), notes_(notes) {}

    // One event's three bytes (missing bytes 0), on the user-interface thread.
    void DoEvent(uint8_t status, uint8_t data1, uint8_t data2);
    // A key came up: the voice is released when the count of held keys returns to 0. A note-off
    // while no key is counted as held changes nothing.
    void MidiOFF();

    // Each byte as two upper-case hex digits, separated by single blanks: "90 3C 64".
    static std::string messageText(uint8_t status, uint8_t data1, uint8_t data2);

    // Note-ons not yet matched by a note-off.
    int32_t HeldNotes = 0;
    // The "Last midi message" field.
    std::string Edit1;
    // A controller message on channel 1, after it is shown (MIDI learn listens here).
    std::function<void(uint8_t controller, uint8_t value)> OnController;

private:
    Engine& engine_;
    const NoteTable& notes_;
};

}  // namespace korvane
