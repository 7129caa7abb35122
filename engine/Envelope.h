#pragma once

#include <cstdint>

#include "engine/Numeric.h"

namespace korvane {

enum EnvStage : uint8_t { kAttack = 0, kDecay = 1, kSustain = 2, kRelease = 3 };

struct EnvelopeRates {
    float32 attack, decay, release;
    int32_t sustain;
};

// One sample of a linear ADSR; the stage tests run in order, so one sample can pass through
// several stages. Returns Round(level), the envelope's output.
int32_t stepEnvelope(uint8_t& stage, float32& level, const EnvelopeRates& r);

}  // namespace korvane
