// A Standard MIDI File of any content (korvane-render --midi): either one error line and no
// messages, or channel messages in time order with valid bytes, which then play through DoEvent.
// A special file named as the MIDI file is refused.
#include <cstdlib>
#include <span>

#include "files/InputFile.h"
#include "fuzz/FuzzInstrument.h"
#include "fuzz/SpecialInputs.h"
#include "midi/SmfReader.h"
#include "tools/OfflineRender.h"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::FuzzInstrument rig;
    // A special file named as the MIDI file: refused as the renderer reads it.
    static fuzz::SpecialInputs special;
    std::vector<uint8_t> unread;
    if (readInputFile(special.pick(size).path, kMaxMidiFileBytes, unread).empty()) std::abort();
    const SmfResult r = readSmf(std::span<const uint8_t>(data, size));
    if (!r.error.empty()) {
        if (!r.messages.empty() || r.error.find('\n') != std::string::npos) std::abort();
        return 0;
    }
    int64_t last = 0;
    for (const SmfMessage& m : r.messages) {
        if (m.sample < last || m.sample > r.endSample) std::abort();
        if (m.status < 0x80 || m.status >= 0xF0 || m.data1 > 0x7F || m.data2 > 0x7F) std::abort();
        last = m.sample;
    }
    size_t played = 0;
    for (const SmfMessage& m : r.messages) {
        rig.k->midi.DoEvent(m.status, m.data1, m.data2);
        if (++played % 8 == 0) rig.render(1);
        if (played == 256) break;
    }
    rig.render(1);
    return 0;
}
