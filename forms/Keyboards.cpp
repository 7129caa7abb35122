/*
 * Turns mouse presses on a strip and characters typed on the computer keyboard into MIDI note
 * calls. Both go through KeyboardNotes, whose held_ array keeps one MIDI key per source: a
 * character uses its own code below 128, the strip uses 128. Filling an empty slot sends NoteOn
 * and emptying it sends MidiOFF, so the calls stay paired per source.
 */
#include "forms/Keyboards.h"

#include <algorithm>
#include <cmath>

namespace korvane {

bool KeyboardNotes::press(int source, int key, int velocity) {
    if (!inRange(source) || held_[static_cast<size_t>(source)] >= 0 || key < 0 || key > 127) return false;
    held_[static_cast<size_t>(source)] = key;
    midi_.NoteOn(static_cast<uint8_t>(key), static_cast<uint8_t>(std::clamp(velocity, 1, 127)));
    return true;
}

bool KeyboardNotes::release(int source) {
    if (!inRange(source) || held_[static_cast<size_t>(source)] < 0) return false;
    held_[static_cast<size_t>(source)] = -1;
    midi_.MidiOFF();
    return true;
}

// With nothing held this acts as a press and sends no MidiOFF. It does not compare the old key
// with the new one; KeyboardStrip::press filters out a drag within one key, which would start the
// note again.
void KeyboardNotes::move(int source, int key, int velocity) {
    if (!inRange(source) || key < 0 || key > 127) return;
    const bool wasDown = held_[static_cast<size_t>(source)] >= 0;
    held_[static_cast<size_t>(source)] = key;
    midi_.NoteOn(static_cast<uint8_t>(key), static_cast<uint8_t>(std::clamp(velocity, 1, 127)));
    if (wasDown) midi_.MidiOFF();
}

void KeyboardNotes::releaseAll() {
    for (int s = 0; s < kSources; ++s) release(s);
}

void KeyboardStrip::shiftOctave(int octaves) {
    lowest_ = std::clamp(lowest_ + 12 * octaves, kMinLowest, kMaxLowest);
    // The clamp can stop off a C: from 48, five octaves up gives 108, clamped to 103, then lowered
    // to 96.
    lowest_ -= lowest_ % 12;
}

int KeyboardStrip::velocityAt(double height) {
    // Written as a negation so that NaN becomes 0 too.
    if (!(height >= 0)) height = 0;
    return 1 + static_cast<int>(std::lround(126 * std::min(height, 1.0)));
}

void KeyboardStrip::press(int index, double height) {
    if (index < 0 || index >= kKeys) return;
    const int key = lowest_ + index;
    if (notes_.held(kSource) == key) return;
    notes_.move(kSource, key, velocityAt(height));
}

void KeyboardStrip::release() { notes_.release(kSource); }

int KeyboardStrip::down() const {
    const int key = notes_.held(kSource);
    return key < 0 ? -1 : key - lowest_;
}

// Results run from 0 to 31, so at the highest octave shift the top key is 96 + 31 = 127. The comma
// and Q both give 12 but stay separate sources.
int ComputerKeyboard::semitone(char32_t key) {
    static constexpr char kLower[] = "zsxdcvgbhnjm,l.;/";
    static constexpr char kUpper[] = "q2w3er5t6y7ui9o0p[=]";
    if (key >= 'A' && key <= 'Z') key = key - 'A' + 'a';
    if (key == 0 || key > 0x7F) return -1;
    for (int i = 0; kLower[i] != '\0'; ++i)
        if (static_cast<char32_t>(kLower[i]) == key) return i;
    for (int i = 0; kUpper[i] != '\0'; ++i)
        if (static_cast<char32_t>(kUpper[i]) == key) return 12 + i;
    return -1;
}

bool ComputerKeyboard::keyDown(char32_t key) {
    const int s = semitone(key);
    if (s < 0) return false;
    // A key already down (the keyboard repeating it) plays nothing new.
    notes_.press(static_cast<int>(key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key), lowestKey() + s,
                 kVelocity);
    return true;
}

bool ComputerKeyboard::keyUp(char32_t key) {
    if (semitone(key) < 0) return false;
    // Folded to lower case as in keyDown, so a letter pressed with Shift and released without it
    // finds its slot.
    notes_.release(static_cast<int>(key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key));
    return true;
}

void ComputerKeyboard::releaseAll() {
    for (int c = 0; c < 128; ++c)
        if (semitone(static_cast<char32_t>(c)) >= 0) notes_.release(c);
}

}  // namespace korvane
