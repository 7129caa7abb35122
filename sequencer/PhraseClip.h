// One phrase's steps, as Copy takes them and Paste gives them back: every per-step field,
// never the phrase's length, gate or direction.
#pragma once

#include <cstdint>

#include "sequencer/SeqStore.h"

namespace korvane {

struct PhraseClip {
    int32_t SeqNote[kSteps];
    int32_t SeqSpare1[kSteps];
    int32_t SeqSpare2[kSteps];
    int32_t SeqOctave[kSteps];
    uint8_t SeqPlay[kSteps];
    uint8_t SeqStretch[kSteps];
    uint8_t SeqSpareFlag[kSteps];

    // p is 1..16.
    void copyFrom(const SeqData& d, int p) {
        for (int n = 0; n < kSteps; ++n) {
            SeqNote[n] = d.SeqNote[p - 1][n];
            SeqSpare1[n] = d.SeqSpare1[p - 1][n];
            SeqSpare2[n] = d.SeqSpare2[p - 1][n];
            SeqOctave[n] = d.SeqOctave[p - 1][n];
            SeqPlay[n] = d.SeqPlay[p - 1][n];
            SeqStretch[n] = d.SeqStretch[p - 1][n];
            SeqSpareFlag[n] = d.SeqSpareFlag[p - 1][n];
        }
    }
    void pasteInto(SeqData& d, int p) const {
        for (int n = 0; n < kSteps; ++n) {
            d.SeqNote[p - 1][n] = SeqNote[n];
            d.SeqSpare1[p - 1][n] = SeqSpare1[n];
            d.SeqSpare2[p - 1][n] = SeqSpare2[n];
            d.SeqOctave[p - 1][n] = SeqOctave[n];
            d.SeqPlay[p - 1][n] = SeqPlay[n];
            d.SeqStretch[p - 1][n] = SeqStretch[n];
            d.SeqSpareFlag[p - 1][n] = SeqSpareFlag[n];
        }
    }
};

}  // namespace korvane
