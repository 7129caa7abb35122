#include "engine/Envelope.h"

namespace korvane {

int32_t stepEnvelope(uint8_t& stage, float32& level, const EnvelopeRates& r) {
    if (stage == kAttack) {
        level = static_cast<float32>(static_cast<extended>(level) + r.attack);
        if (level >= 32768.0f) {
            stage = kDecay;
            level = 32768.0f;
        }
    }
    if (stage == kDecay) {
        level = static_cast<float32>(static_cast<extended>(level) - r.decay);
        if (static_cast<extended>(r.sustain) >= level) {
            level = static_cast<float32>(r.sustain);
            stage = kSustain;
        }
    }
    if (stage == kSustain) level = static_cast<float32>(r.sustain);
    if (stage == kRelease) {
        level = static_cast<float32>(static_cast<extended>(level) - r.release);
        if (level < 0.0f) level = 0.0f;
    }
    return static_cast<int32_t>(std::lrint(level));
}

}  // namespace korvane
