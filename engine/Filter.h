#pragma once

#include <cstdint>

#include "engine/Numeric.h"

namespace korvane {

// What the cut-off is made of in one sample.
struct FilterInputs {
    int32_t cutoffKnob;     // MMWheel19, 1..999
    int32_t resonanceKnob;  // MMWheel20, 1..950
    int32_t envModKnob;     // MMWheel21, 0..64
    int32_t trackKnob;      // MMWheel22, 0..128
    int32_t matrixAmount;   // MMWheel40, 0..127
    int32_t matrixSource;   // ModSource[ModSelCutoff]
    int32_t filtEnvOut;     // FiltEnvOut
    extended osc1Freq;      // Osc1Freq after glide
    int32_t filterType;     // 0 two-pole, 1 four-pole
};

// The resonant low-pass: two one-pole sections with feedback, and two more for the 4-pole mode,
// all in single precision with extended intermediates.
class LowPassFilter {
public:
    // Filters one sample. On an arithmetic failure the failing store is skipped and the
    // sample becomes full scale with the sign of the last value produced.
    int32_t process(int32_t v, const FilterInputs& in);

    // The cut-off in Hz after its limits; also stores FiltEnvMod.
    extended cutoff(const FilterInputs& in);

    float32 FilterF = 0, FilterOneMinusF = 0, FilterFeedback = 0;
    float32 FilterStage1 = 0, FilterStage2 = 0, FilterStage3 = 0, FilterStage4 = 0;
    extended FiltEnvMod = 0;

private:
    // Key tracking only changes with the note or the knob: cache Round(Osc1Freq x 2 x knob x pi / 128).
    int64_t trackedHz(extended osc1Freq, int32_t knob);
    extended trackFreq_ = -1;
    int32_t trackKnob_ = -1;
    int64_t trackHz_ = 0;
};

}  // namespace korvane
