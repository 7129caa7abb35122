#include "engine/Filter.h"

#include <cmath>

namespace korvane {

namespace {

// A single-precision store that reports overflow instead of storing infinity.
inline bool storeFloat(float32& dst, extended value) {
    const float32 f = static_cast<float32>(value);
    if (std::isinf(f)) return false;
    dst = f;
    return true;
}

}  // namespace

int64_t LowPassFilter::trackedHz(extended osc1Freq, int32_t knob) {
    if (osc1Freq != trackFreq_ || knob != trackKnob_) {
        trackFreq_ = osc1Freq;
        trackKnob_ = knob;
        trackHz_ = roundEven(osc1Freq * 2.0L * static_cast<extended>(knob) * kPi / 128.0L);
    }
    return trackHz_;
}

extended LowPassFilter::cutoff(const FilterInputs& in) {
    const float32 m = static_cast<float32>((static_cast<extended>(in.matrixAmount) / 128.0L) *
                                           ((static_cast<extended>(in.matrixSource) + 32768.0L) / 65536.0L));
    FiltEnvMod = static_cast<extended>(in.filtEnvOut) * (static_cast<extended>(in.envModKnob) / 32768.0L);
    const int64_t k = trackedHz(in.osc1Freq, in.trackKnob);
    extended c = static_cast<extended>(15 * static_cast<int64_t>(in.cutoffKnob) + k) + FiltEnvMod * 100.0L +
                 static_cast<extended>(m) * 5000.0L;
    if (c > 20000.0L) c = 20000.0L;
    if (!(c >= 50.0L)) c = 50.0L;
    if (c >= 10000.0L) c = 9990.0L;
    return c;
}

int32_t LowPassFilter::process(int32_t v, const FilterInputs& in) {
    const extended c = cutoff(in);

    FilterF = static_cast<float32>(c * 0.0001L);
    FilterOneMinusF = static_cast<float32>(1.0L - static_cast<extended>(FilterF));
    FilterFeedback = static_cast<float32>((1.0L / static_cast<extended>(FilterOneMinusF) + 1.0L) *
                                          (static_cast<extended>(in.resonanceKnob) * 0.001L));

    const extended f = FilterF, g = FilterOneMinusF, q = FilterFeedback;
    const float32 x = static_cast<float32>(static_cast<extended>(v) / 65536.0L);
    extended last = x;

    if (!storeFloat(FilterStage1, g * FilterStage1 + ((static_cast<extended>(FilterStage1) - FilterStage2) * q + x) * f))
        return last >= 0 ? 32768 : -32768;
    if (!storeFloat(FilterStage2, g * FilterStage2 + f * FilterStage1)) return last >= 0 ? 32768 : -32768;
    extended y = FilterStage2;
    last = y;
    if (in.filterType == 1) {
        if (!storeFloat(FilterStage3, g * FilterStage3 + f * y)) return last >= 0 ? 32768 : -32768;
        if (!storeFloat(FilterStage4, g * FilterStage4 + f * FilterStage3)) return last >= 0 ? 32768 : -32768;
        y = FilterStage4;
        last = y;
    }
    const extended out = std::rint(y * 32768.0L);
    if (!(out >= -2147483648.0L && out <= 2147483647.0L)) return last >= 0 ? 32768 : -32768;
    return static_cast<int32_t>(out);
}

}  // namespace korvane
