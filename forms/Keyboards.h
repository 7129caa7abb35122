// The keyboards of the desktop program: a strip of two octaves played with the mouse, and the
// computer keyboard in the usual two-row layout. Both play through the MIDI handling's notes, as
// a MIDI keyboard does: last-note priority, the voice released when every key is up.
#pragma once

#include <array>
#include <cstdint>

#include "midi/MidiHandler.h"

namespace korvane {

// Which key each source (a computer key, the strip) holds down, so that its release ends
// exactly the note it began whatever happened in between (an octave shift, a drag).
class KeyboardNotes {
public:
    static constexpr int kSources = 129;  // the computer keys by character, and the strip

    explicit KeyboardNotes(MidiHandler& midi) : midi_(midi) {}

    // A source went down on a MIDI key at a velocity; false if it is down already.
    bool press(int source, int key, int velocity);
    // The source goes to another key (a drag): the new note first, then the old one's release, so
    // the voice goes straight to it (gliding, if glide is on) as for a key played legato.
    void move(int source, int key, int velocity);
    // The source came up; false if it was not down.
    bool release(int source);
    void releaseAll();
    // The key a source holds, or -1.
    int held(int source) const { return inRange(source) ? held_[static_cast<size_t>(source)] : -1; }

private:
    static bool inRange(int source) { return source >= 0 && source < kSources; }

    MidiHandler& midi_;
    std::array<int, kSources> held_ = [] {
        std::array<int, kSources> a{};
        a.fill(-1);
        return a;
    }();
};

// Two octaves and the C above them, from lowestKey, played with the mouse: a press at the key's
// top plays softly, at its bottom loudly.
class KeyboardStrip {
public:
    static constexpr int kKeys = 25;
    static constexpr int kSource = 128;
    static constexpr int kMinLowest = 0, kMaxLowest = 127 - kKeys + 1;

    explicit KeyboardStrip(KeyboardNotes& notes) : notes_(notes) {}

    int lowestKey() const { return lowest_; }
    // By whole octaves, within the MIDI keys; a held key keeps sounding until released.
    void shiftOctave(int octaves);
    // Key index 0..24 of the strip; height 0..1 from the top. A press on another key while one
    // is held (a drag) moves to it.
    void press(int index, double height);
    void release();
    // The index of the key down, or -1.
    int down() const;
    static int velocityAt(double height);

private:
    KeyboardNotes& notes_;
    int lowest_ = 48;  // C3 .. C5
};

// The computer keyboard: Z S X D C V G B H N J M , L . ; / from C of the lower octave, and
// Q 2 W 3 E R 5 T 6 Y 7 U I 9 O 0 P [ = ] from the C above it; octave shifts move both.
class ComputerKeyboard {
public:
    static constexpr int kVelocity = 100;
    static constexpr int kMinOctave = -3, kMaxOctave = 4;

    explicit ComputerKeyboard(KeyboardNotes& notes) : notes_(notes) {}

    // The semitone above the lower row's C that a character plays (letters either case), or -1.
    static int semitone(char32_t key);
    // A key went down or up; true when it is one of the layout's (so nothing else takes it).
    bool keyDown(char32_t key);
    bool keyUp(char32_t key);
    void octaveDown() { octave_ = octave_ > kMinOctave ? octave_ - 1 : octave_; }
    void octaveUp() { octave_ = octave_ < kMaxOctave ? octave_ + 1 : octave_; }
    int octave() const { return octave_; }
    // The lower row's C: 48 (C3) before any shift.
    int lowestKey() const { return 48 + 12 * octave_; }
    // Every key the computer keyboard holds comes up (its window lost the focus).
    void releaseAll();

private:
    KeyboardNotes& notes_;
    int octave_ = 0;
};

}  // namespace korvane
