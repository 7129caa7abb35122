#include "midi/MidiHandler.h"

#include <cmath>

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

extended MidiHandler::bendFactor(int32_t position, int32_t range) {
    const int32_t offset = position - kWheelCentre;
    if (offset == 0 || range == 0) return 1.0L;
    const extended semitones = static_cast<extended>(range) * offset / (offset < 0 ? 8192.0L : 8191.0L);
    return std::exp2(semitones / 12.0L);
}

void MidiHandler::DoEvent(uint8_t status, uint8_t data1, uint8_t data2) {
    Edit1 = messageText(status, data1, data2);
    // System messages (0xF0 and up) belong to no channel.
    if (status < 0x80 || status >= 0xF0 || !options_.listensTo(status)) return;
    switch (status & 0xF0) {
        case 0x80:
            MidiOFF();
            break;
        case 0x90:
            if (data2 == 0)
                MidiOFF();
            else
                NoteOn(data1, data2);
            break;
        case 0xB0:
            if (OnController) OnController(data1, data2);
            break;
        case 0xE0:
            bend(int32_t{data1 & 0x7F} | int32_t{data2 & 0x7F} << 7);
            break;
        default:
            break;
    }
}

void MidiHandler::NoteOn(uint8_t key, uint8_t velocity) {
    HeldNotes += 1;
    // A key the tuning leaves silent is held like any other, so its note-off matches it.
    const int index = key + 12;
    if (!notes_.sounds(index)) return;
    const NoteFreqs f = notes_.Note2Freq(index, engine_.Osc1DetuneHz, engine_.Osc2DetuneHz);
    VelocityGains gains;
    gains.volume = VelocityGains::gain(options_.velocityVolume, velocity);
    gains.filter = VelocityGains::gain(options_.velocityFilter, velocity);
    engine_.uiPlayNote(f.Osc1NoteFreq, f.Osc2NoteFreq, gains);
}

void MidiHandler::MidiOFF() {
    // A note-off for a key pressed before the port opened matches no note-on. Counting it would
    // leave the count below zero, and every later note would hang after its key came up.
    if (HeldNotes <= 0) return;
    HeldNotes -= 1;
    if (HeldNotes == 0) engine_.uiReleaseNote();
}

void MidiHandler::bend(int32_t position) {
    wheel_ = position;
    const extended factor = bendFactor(position, options_.bendRange);
    // An unchanged factor (always so with a range of 0) changes nothing in the voice.
    if (factor == factor_) return;
    factor_ = factor;
    engine_.uiBendPitch(factor);
}

void MidiHandler::setOptions(const PlayingOptions& options) {
    options_ = options.limited();
    bend(wheel_);
}

}  // namespace korvane
