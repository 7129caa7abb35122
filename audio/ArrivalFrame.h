// Where a MIDI message that came on a thread of its own (an ALSA sequencer port) plays: stamped
// on the device's clock when it arrived, it plays in the period after the one it arrived in, as
// far into that period as it came into the one before. Every such message is then heard exactly
// one period after it came, on its sample, whatever the moment the callback runs.
#pragma once

#include <algorithm>
#include <cstdint>

namespace korvane {

// The frame, in the period of `frames` frames that began at startNs, of a message that arrived
// at arrivedNs, the period before having begun at previousStartNs; all three on the device's
// clock, rate in frames per second. -1: the message came after startNs and waits for the next
// period. A message older than the period before plays at once (frame 0); one that came during a
// callback late by more than a period, at the period's last frame.
inline int64_t arrivalFrame(int64_t arrivedNs, int64_t previousStartNs, int64_t startNs, double rate,
                            uint32_t frames) {
    if (arrivedNs >= startNs) return -1;
    if (arrivedNs <= previousStartNs || frames == 0) return 0;
    const double at = static_cast<double>(arrivedNs - previousStartNs) * rate / 1e9;
    return static_cast<int64_t>(std::min(at, static_cast<double>(frames - 1)));
}

}  // namespace korvane
