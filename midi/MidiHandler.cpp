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
    if (!showOnly_ && voiceEvent(status, data1, data2, false)) return;
    if (status >= 0x80 && status < 0xF0 && options_.listensTo(status) && (status & 0xF0) == 0xB0 && OnController)
        OnController(data1, data2);
}

void MidiHandler::playEvent(uint8_t status, uint8_t data1, uint8_t data2) { voiceEvent(status, data1, data2, true); }

bool MidiHandler::voiceEvent(uint8_t status, uint8_t data1, uint8_t data2, bool direct) {
    // System messages (0xF0 and up) belong to no channel.
    if (status < 0x80 || status >= 0xF0 || !options_.listensTo(status)) return false;
    switch (status & 0xF0) {
        case 0x80:
            noteOff(direct);
            return true;
        case 0x90:
            if (data2 == 0)
                noteOff(direct);
            else
                noteOn(data1, data2, direct);
            return true;
        case 0xE0:
            bend(int32_t{data1 & 0x7F} | int32_t{data2 & 0x7F} << 7, direct);
            return true;
        default:
            return false;
    }
}

void MidiHandler::NoteOn(uint8_t key, uint8_t velocity) { noteOn(key, velocity, false); }

void MidiHandler::noteOn(uint8_t key, uint8_t velocity, bool direct) {
    HeldNotes += 1;
    // A key the tuning leaves silent is held like any other, so its note-off matches it.
    const int index = key + 12;
    if (!notes_.sounds(index)) return;
    const NoteFreqs f = notes_.Note2Freq(index, engine_.Osc1DetuneHz, engine_.Osc2DetuneHz);
    VelocityGains gains;
    gains.volume = VelocityGains::gain(options_.velocityVolume, velocity);
    gains.filter = VelocityGains::gain(options_.velocityFilter, velocity);
    if (direct)
        engine_.PlayNote(f.Osc1NoteFreq, f.Osc2NoteFreq, engine_.noteControls(), gains);
    else
        engine_.uiPlayNote(f.Osc1NoteFreq, f.Osc2NoteFreq, gains);
}

void MidiHandler::MidiOFF() { noteOff(false); }

void MidiHandler::noteOff(bool direct) {
    // A note-off for a key pressed before the port opened matches no note-on. Counting it would
    // leave the count below zero, and every later note would hang after its key came up.
    if (HeldNotes <= 0) return;
    HeldNotes -= 1;
    if (HeldNotes != 0) return;
    if (direct)
        engine_.ReleaseNote();
    else
        engine_.uiReleaseNote();
}

void MidiHandler::bend(int32_t position, bool direct) {
    wheel_ = position;
    const extended factor = bendFactor(position, options_.bendRange);
    // An unchanged factor (always so with a range of 0) changes nothing in the voice.
    if (factor == factor_) return;
    factor_ = factor;
    if (direct)
        engine_.BendPitch(factor);
    else
        engine_.uiBendPitch(factor);
}

void MidiHandler::setOptions(const PlayingOptions& options) {
    options_ = options.limited();
    bend(wheel_);
}

}  // namespace korvane
