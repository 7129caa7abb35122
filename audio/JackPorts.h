// What the JACK devices of both modes share: the ports they look up, and a period played to
// their output ports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/AudioDevice.h"

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

namespace korvane {

// The longest piece of a period pulled as 16-bit samples at once; a longer period is pulled in pieces.
inline constexpr size_t kMaxPieceFrames = 8192;

// The full names of the ports of that type ("audio", "midi" as JACK names them) with all those flags.
std::vector<std::string> jackPorts(jack_client_t* client, const char* type, unsigned long flags);

// JACK's process thread: the period's sound from the source into the first port (16-bit samples
// as sample / 32768, exact in a float, or the source's own floats where it is resampled), the
// same into every other port that is there. mono holds the 16-bit samples a piece at a time (at
// least one). Never waits, locks or allocates.
void playToPorts(AudioSource& source, bool resampled, jack_port_t* const* ports, unsigned count, uint32_t frames,
                 std::vector<int16_t>& mono);

}  // namespace korvane
