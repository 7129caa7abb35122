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

}  // namespace korvane
