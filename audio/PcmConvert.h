// 16-bit samples as the wave file stores them (low byte first), read whole rather than byte
// by byte, so that the loops over a buffer are plain copies and vector conversions.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace korvane {

// One sample.
inline int16_t readPcm16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = static_cast<uint16_t>((v >> 8) | (v << 8));
    return static_cast<int16_t>(v);
}

// A run of samples as they are.
void pcm16Copy(const uint8_t* bytes, size_t samples, int16_t* out);

// A run of samples to floats in [-1, 1).
void pcm16ToFloat(const uint8_t* bytes, size_t samples, float* out);

}  // namespace korvane
