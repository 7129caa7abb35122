// The frequency of a rendered tone, from its rising zero crossings interpolated between samples.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane::testing {

inline double measuredHz(const int16_t* s, size_t n, double sampleRate = 44100.0) {
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1; i < n; ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            const double t = static_cast<double>(i - 1) + s[i - 1] / static_cast<double>(s[i - 1] - s[i]);
            if (first < 0) first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings > 1 ? (crossings - 1) * sampleRate / (last - first) : 0.0;
}

}  // namespace korvane::testing
