// The note frequency table: every key's frequency in the tuning in use. Built as the Korvane
// table (a twelve-note scale, not equal-tempered, over eight octaves) unless retuned.
#pragma once

#include "engine/Numeric.h"

namespace korvane {

struct TunedKeys;

// The pair of oscillator frequencies a note lookup produces.
struct NoteFreqs {
    extended Osc1NoteFreq = 5.0L;
    extended Osc2NoteFreq = 5.0L;
};

// Read by the step tick on the render thread and by the MIDI handling on the user-interface
// thread; retuned on the user-interface thread. Each entry is one double, so a lookup during a
// retune finds a key's old frequency or its new one, never a mixture.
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
    NoteTable(const NoteTable&) = delete;
    NoteTable& operator=(const NoteTable&) = delete;
    // The Korvane table.
    void CalcFreqs();
    // Every key from a tuning: index = key + 12.
    void retune(const TunedKeys& keys);

    // Frequencies for table index 12..143 plus the detune offsets, each raised to at least 5 Hz.
    // An index outside the table plays as an empty entry.
    NoteFreqs Note2Freq(int index, float32 Osc1DetuneHz, float32 Osc2DetuneHz) const;

    // The entry's frequency (0 for an empty entry of the Korvane table, which plays at 5 Hz).
    extended entry(int index) const {
        if (index < kFirst || index > kLast) return 0.0L;
        const double hz = FreqTable[index - kFirst];
        return hz > 0 ? hz : 0.0L;
    }
    // False for a key the tuning leaves silent: nothing plays it.
    bool sounds(int index) const { return index < kFirst || index > kLast || FreqTable[index - kFirst] >= 0; }

private:
    Relaxed<double> FreqTable[kLast - kFirst + 1] = {};
};

}  // namespace korvane
