// Little-endian integers in byte images: the record files and the WAV header.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane {

inline void putLE32(uint8_t* out, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void putLE16(uint8_t* out, size_t at, uint16_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline uint32_t getLE32(const uint8_t* in, size_t at) {
    uint32_t u = 0;
    for (size_t i = 0; i < 4; ++i) u |= static_cast<uint32_t>(in[at + i]) << (8 * i);
    return u;
}
// Signed 32-bit fields, two's complement.
inline void putInt32(uint8_t* out, size_t at, int32_t v) { putLE32(out, at, static_cast<uint32_t>(v)); }
inline int32_t getInt32(const uint8_t* in, size_t at) { return static_cast<int32_t>(getLE32(in, at)); }

}  // namespace korvane
