/*
 * Little-endian hosts already hold samples in the stored byte order and move them in blocks; other
 * hosts swap each one through readPcm16.
 */
#include "audio/PcmConvert.h"

namespace korvane {

void pcm16Copy(const uint8_t* bytes, size_t samples, int16_t* out) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, bytes, samples * sizeof(int16_t));
    } else {
        for (size_t i = 0; i < samples; ++i) out[i] = readPcm16(bytes + 2 * i);
    }
}

void pcm16ToFloat(const uint8_t* bytes, size_t samples, float* out) {
    // A power of two, so the scaling is exact: -32768 gives -1 and 32767 stays just below 1.
    constexpr float kScale = 1.0f / 32768.0f;
    size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Written out as vectors: the compiler's own vectoriser leaves this loop alone at -O2.
        using Shorts = int16_t __attribute__((vector_size(16)));
        using Floats = float __attribute__((vector_size(32)));
        for (; i + 8 <= samples; i += 8) {
            Shorts s;
            std::memcpy(&s, bytes + 2 * i, sizeof s);
            const Floats f = __builtin_convertvector(s, Floats) * kScale;
            std::memcpy(out + i, &f, sizeof f);
        }
    }
    // Takes what the vectors left, one sample of 441 for instance, or the whole run on a
    // big-endian host.
    for (; i < samples; ++i) out[i] = static_cast<float>(readPcm16(bytes + 2 * i)) * kScale;
}

}  // namespace korvane
