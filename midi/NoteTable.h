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
    static constexpr extended kBase[12] = {
        262.8523626001552L,  276.91442319983616L, 294.14515030011535L, 311.5287260999903L,
        329.0867058997974L,  350.4698168998584L,  369.2192310001701L,  393.2360387998633L,
        415.3716347999871L,  440.0L,              467.2930891001597L,  493.6300587998703L,
    };

    NoteTable() { CalcFreqs(); }
    void CalcFreqs();

    // Frequencies for table index 12..143 plus the detune offsets, each raised to at least 5 Hz.
    // An index outside the table plays as an empty entry.
    NoteFreqs Note2Freq(int index, float32 Osc1DetuneHz, float32 Osc2DetuneHz) const;

    extended entry(int index) const { return index >= kFirst && index <= kLast ? FreqTable[index - kFirst] : 0.0L; }

private:
    extended FreqTable[kLast - kFirst + 1] = {};
};

}  // namespace korvane
