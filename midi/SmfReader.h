// Standard MIDI Files (format 0 and 1), read from bytes into channel messages timed in samples.
//
// Time of a message: its track's tick count t (the sum of the delta times before it) becomes
// seconds, and the seconds become the sample index Round(seconds x 44100), ties to even. Both
// steps are done as one exact fraction in integers, so no rounding happens before the last:
//  - pulses per quarter note (division d > 0): the tempo map is the tempo events (FF 51 03) of
//    every track, by tick; 500000 us per quarter before the first. A tempo event takes effect at
//    its own tick, so it does not change the time of any event at that tick or before.
//    seconds(t) = sum over the tempo segments up to t of (ticks in the segment x us per quarter)
//                 / (d x 1000000).
//  - SMPTE timing (first division byte -24, -25, -29 or -30, second byte b ticks per frame):
//    seconds(t) = t / (fps x b), where fps is 24, 25, 30000/1001 (for -29) or 30. Tempo events
//    are ignored.
// Messages are ordered by tick, then by track number, then by their order in the track.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korvane {

inline constexpr int64_t kSmfSampleRate = 44100;

struct SmfMessage {
    int64_t sample = 0;
    uint8_t status = 0, data1 = 0, data2 = 0;  // a one-data-byte message has data2 = 0
};

struct SmfResult {
    std::vector<SmfMessage> messages;  // channel messages in time order (system messages are left out)
    int64_t endSample = 0;             // the sample of the file's last event of any kind (End of Track too)
    std::string error;                 // empty on success: what is wrong and where, one line
};

// Reads the file's bytes; never reads outside them. On an error, messages is empty.
SmfResult readSmf(std::span<const uint8_t> bytes);

}  // namespace korvane
