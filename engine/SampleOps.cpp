/*
 * Seeds the distortion cache: slot 0 stands for -65536, slot 65536 for 0.
 */
#include "engine/SampleOps.h"

namespace korvane {

DistortionGains::DistortionGains() {
    for (int32_t i = 0; i <= 2 * kMaxMagnitude; ++i) entries_[i] = {i - kMaxMagnitude, 0};
}

}  // namespace korvane
