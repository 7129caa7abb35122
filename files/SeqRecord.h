// The sequence record: 5068 bytes, little-endian, no header; the ".kvs" file and the second part
// of the state file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "sequencer/SeqStore.h"

namespace korvane {

struct SeqRecord {
    static constexpr size_t kSize = 5068;
    using Bytes = std::array<uint8_t, kSize>;

    int32_t Version = 0;
    int32_t Reserved = 0;
    int32_t SeqNote[kPhrases][kSteps] = {};
    int32_t SeqSpare1[kPhrases][kSteps] = {};
    int32_t SeqSpare2[kPhrases][kSteps] = {};
    int32_t SeqOctave[kPhrases][kSteps] = {};
    uint8_t SeqPlay[kPhrases][kSteps] = {};
    uint8_t SeqStretch[kPhrases][kSteps] = {};
    uint8_t SeqSpareFlag[kPhrases][kSteps] = {};
    int32_t PhraseSteps[kPhrases] = {};
    int32_t PhraseGate[kPhrases] = {};
    int32_t SeqTempo = 0;
    uint8_t PhraseForward[kPhrases] = {};
    uint8_t PhraseReverse[kPhrases] = {};
    uint8_t PhraseRandom[kPhrases] = {};
    uint8_t PhraseAlternate[kPhrases] = {};

    // The file image, byte for byte; every byte pattern decodes and encodes back unchanged.
    void encode(uint8_t* out) const;
    void decode(const uint8_t* in);
    Bytes bytes() const {
        Bytes b;
        encode(b.data());
        return b;
    }
};

// Every persistent field, from the sequencer's data to the record or back: the two have the
// same field names.
template <class To, class From>
void copySequence(To& to, const From& from) {
    to.SeqTempo = from.SeqTempo;
    for (int p = 0; p < kPhrases; ++p) {
        for (int s = 0; s < kSteps; ++s) {
            to.SeqNote[p][s] = from.SeqNote[p][s];
            to.SeqSpare1[p][s] = from.SeqSpare1[p][s];
            to.SeqSpare2[p][s] = from.SeqSpare2[p][s];
            to.SeqOctave[p][s] = from.SeqOctave[p][s];
            to.SeqPlay[p][s] = from.SeqPlay[p][s];
            to.SeqStretch[p][s] = from.SeqStretch[p][s];
            to.SeqSpareFlag[p][s] = from.SeqSpareFlag[p][s];
        }
        to.PhraseSteps[p] = from.PhraseSteps[p];
        to.PhraseGate[p] = from.PhraseGate[p];
        to.PhraseForward[p] = from.PhraseForward[p];
        to.PhraseReverse[p] = from.PhraseReverse[p];
        to.PhraseRandom[p] = from.PhraseRandom[p];
        to.PhraseAlternate[p] = from.PhraseAlternate[p];
    }
}

}  // namespace korvane
