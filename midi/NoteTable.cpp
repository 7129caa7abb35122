/*
 * Fills the key table from the built-in scale or a tuning, and turns an entry into two detuned
 * frequencies.
 */
#include "midi/NoteTable.h"

#include <cmath>

#include "midi/Tuning.h"

namespace korvane {

void NoteTable::CalcFreqs() {
    for (auto& f : FreqTable) f = 0.0;
    // With k = 4 and j = 9, 440 Hz lands at index 93; indexes 12..35 and 132..143 stay 0.
    for (int k = 0; k < 8; ++k)
        for (int j = 0; j < 12; ++j)
            FreqTable[36 + 12 * k + j - kFirst] = static_cast<double>(std::ldexp(kBase[j], k - 4));
}

void NoteTable::retune(const TunedKeys& keys) {
    static_assert(TunedKeys::kKeys == kLast - kFirst + 1);
    for (int i = 0; i < TunedKeys::kKeys; ++i) FreqTable[i] = keys.hz[static_cast<size_t>(i)];
}

NoteFreqs NoteTable::Note2Freq(int index, float32 Osc1DetuneHz, float32 Osc2DetuneHz) const {
    NoteFreqs r;
    // Read once, so a retune meanwhile cannot split the oscillators between two tunings.
    const extended base = entry(index);
    r.Osc1NoteFreq = base + Osc1DetuneHz;
    // Negated so that a NaN also becomes 5.
    if (!(r.Osc1NoteFreq >= 5.0L)) r.Osc1NoteFreq = 5.0L;
    r.Osc2NoteFreq = base + Osc2DetuneHz;
    if (!(r.Osc2NoteFreq >= 5.0L)) r.Osc2NoteFreq = 5.0L;
    return r;
}

}  // namespace korvane
