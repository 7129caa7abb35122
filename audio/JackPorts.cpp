/*
 * Looks up JACK ports by type and flags, and turns a source's sound into one period on the output
 * ports given.
 */
#include "audio/JackPorts.h"

#include <jack/jack.h>

#include <algorithm>
#include <cstring>

namespace korvane {

std::vector<std::string> jackPorts(jack_client_t* client, const char* type, unsigned long flags) {
    std::vector<std::string> names;
    const char** ports = jack_get_ports(client, nullptr, type, flags);
    if (ports == nullptr) return names;
    for (const char** p = ports; *p != nullptr; ++p) names.emplace_back(*p);
    // The names are copied by now; the array is JACK's and goes back through jack_free.
    jack_free(ports);
    return names;
}

void playToPorts(AudioSource& source, bool resampled, jack_port_t* const* ports, unsigned count, uint32_t frames,
                 std::vector<int16_t>& mono) {
    // The first port must exist; a missing later one is skipped.
    auto* out0 = static_cast<float*>(jack_port_get_buffer(ports[0], frames));
    if (resampled) {
        source.pull(out0, frames);
    } else {
        for (size_t done = 0; done < frames;) {
            // With 8192 samples in mono, a period of 20000 is pulled as 8192, 8192 and 3616.
            const size_t n = std::min<size_t>(frames - done, mono.size());
            source.pull(mono.data(), n);
            for (size_t i = 0; i < n; ++i) out0[done + i] = static_cast<float>(mono[i]) / 32768.0f;
            done += n;
        }
    }
    for (unsigned c = 1; c < count; ++c) {
        if (ports[c] == nullptr) continue;
        std::memcpy(jack_port_get_buffer(ports[c], frames), out0, frames * sizeof(float));
    }
}

}  // namespace korvane
