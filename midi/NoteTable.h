// The note frequency table: a twelve-note scale (not equal-tempered) over eight octaves.
#pragma once

#include "engine/Numeric.h"

namespace korvane {

// The pair of oscillator frequencies a note lookup produces.
struct NoteFreqs {
    extended Osc1NoteFreq = 5.0L;
    extended Osc2NoteFreq = 5.0L;
};

class NoteTable {
public:
    static constexpr int kFirst = 12;
    static constexpr int kLast = 143;
    // The scale's notes are doubles (at most 40 significant bits): written as double literals
    // they convert to extended exactly, where an extended literal of the same digits would not.
    static constexpr extended kBase[12] = {
        262.8523626001552, 276.91442319983616, 294.14515030011535, 311.5287260999903, 329.0867058997974,
        350.4698168998584, 369.2192310001701,  393.2360387998633,  415.3716347999871, 440.0,
        467.2930891001597, 493.6300587998703,
    };

    NoteTable() { CalcFreqs(); }
    void CalcFreqs();

    // Frequencies for table index 12..143 plus the detune offsets, each raised to at least 5 Hz.
    // An index outside the table plays as an empty entry.
    NoteFreqs Note2Freq(int index, float32 Osc1DetuneHz, float32 Osc2DetuneHz) const;

    extended entry(int index) const {
        return index >= kFirst && index <= kLast ? FreqTable[index - kFirst] : 0.0L;
    }

private:
    extended FreqTable[kLast - kFirst + 1] = {};
};

}  // namespace korvane
