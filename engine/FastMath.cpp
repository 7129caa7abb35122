#include "engine/FastMath.h"

#include <cmath>
#include <cstdlib>

namespace korvane {

namespace {

// A double result r is within about 1e-15 (relative) of the extended result. If every value
// within 1e-12 of r rounds to the same float, that float is the extended result's float too.
constexpr double kMargin = 1e-12;

inline bool safeToFloat(double r, float32& out) {
    const float32 lo = static_cast<float32>(r * (1.0 - kMargin));
    const float32 hi = static_cast<float32>(r * (1.0 + kMargin));
    if (lo != hi) return false;
    out = lo;
    return true;
}

}  // namespace

float32 fmFactorExtended(int32_t source, int32_t amount) {
    return static_cast<float32>(
        std::exp2(static_cast<extended>(source) * (static_cast<extended>(amount) / 511.0L) / 32768.0L));
}

float32 fmFactor(int32_t source, int32_t amount) {
    if (source == 0 || amount == 0) return 1.0f;  // 2^0 is exactly 1
    float32 f;
    if (safeToFloat(std::exp2(static_cast<double>(source) * (static_cast<double>(amount) / 511.0) / 32768.0), f))
        return f;
    return fmFactorExtended(source, amount);
}

float32 distortionGainExtended(int32_t v, int32_t d) {
    return static_cast<float32>(std::pow(std::fabs(static_cast<extended>(v) / 32768.0L),
                                         -(static_cast<extended>(d) / 1000.0L)));
}

float32 distortionGain(int32_t v, int32_t d) {
    if (d == 0) return 1.0f;  // x^0 is exactly 1
    float32 f;
    const double x = std::fabs(static_cast<double>(v) / 32768.0);
    if (safeToFloat(std::pow(x, -(static_cast<double>(d) / 1000.0)), f)) return f;
    return distortionGainExtended(v, d);
}

}  // namespace korvane
