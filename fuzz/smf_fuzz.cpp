// Standard MIDI Files: any bytes are either refused with one line and no messages, or read into
// channel messages in time order, none after the file's end.
#include <cstdlib>
#include <span>

#include "midi/SmfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const korvane::SmfResult r = korvane::readSmf(std::span<const uint8_t>(data, size));
    if (!r.error.empty()) {
        if (!r.messages.empty() || r.error.find('\n') != std::string::npos) std::abort();
        return 0;
    }
    int64_t last = 0;
    for (const korvane::SmfMessage& m : r.messages) {
        const bool oneByte = (m.status & 0xF0) == 0xC0 || (m.status & 0xF0) == 0xD0;
        if (m.sample < last || m.sample > r.endSample || m.status < 0x80 || m.status > 0xEF ||
            m.data1 > 0x7F || m.data2 > 0x7F || (oneByte && m.data2 != 0))
            std::abort();
        last = m.sample;
    }
    return 0;
}
