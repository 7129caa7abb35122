#include "midi/MidiHandler.h"

#include "engine/Engine.h"
#include "midi/NoteTable.h"

namespace korvane {

std::string MidiHandler::messageText(uint8_t status, uint8_t data1, uint8_t data2) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (const uint8_t b : {status, data1, data2}) {
        if (!text.empty()) text += ' ';
        text += kHex[b >> 4];
        text += kHex[b & 0x0F];
    }
    return text;
}

void MidiHandler::DoEvent(uint8_t status, uint8_t data1, uint8_t data2) {
    Edit1 = messageText(status, data1, data2);
    if (status == 0x80) {
        MidiOFF();
    } else if (status == 0x90) {
        if (data2 == 0) {
            MidiOFF();
            return;
        }
        const NoteFreqs f = notes_.Note2Freq(data1 + 12, engine_.Osc1DetuneHz, engine_.Osc2DetuneHz);
        HeldNotes += 1;
        engine_.uiPlayNote(f.Osc1NoteFreq, f.Osc2NoteFreq);
    } else if (status == 0xB0 && OnController) {
        OnController(data1, data2);
    }
}

void MidiHandler::MidiOFF() {
    // A note-off for a key pressed before the port opened matches no note-on. Counting it would
    // leave the count below zero, and every later note would hang after its key came up.
    if (HeldNotes <= 0) return;
    HeldNotes -= 1;
    if (HeldNotes == 0) engine_.uiReleaseNote();
}

}  // namespace korvane
