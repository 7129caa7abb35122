/*
 * Gives each distortion gain entry a starting pair from its index.
 */
#include "engine/SampleOps.h"

namespace korvane {

DistortionGains::DistortionGains() {
    for (uint32_t i = 0; i < kEntries; ++i) entries_[i] = {static_cast<int32_t>(i), i + 65536};
}

}  // namespace korvane
