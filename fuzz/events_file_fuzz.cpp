// The events file of korvane-render: any text is either refused with a message naming the line
// (shown escaped and cut) or parsed into events that are in range. A special file named as the
// events file is refused.
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "files/InputFile.h"
#include "fuzz/SpecialInputs.h"
#include "tools/EventsFile.h"
#include "tools/OfflineRender.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A special file named as the events file: refused as the renderer reads it.
    static korvane::fuzz::SpecialInputs special;
    std::vector<uint8_t> unread;
    if (korvane::readInputFile(special.pick(size).path, korvane::kMaxEventsFileBytes, unread).empty()) std::abort();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const korvane::EventsParseResult r = korvane::parseEvents(in);
    if (!r.error.empty()) {
        if (!r.events.empty() || r.error.rfind("line ", 0) != 0) std::abort();
        // One readable line: the file's bytes shown escaped and cut.
        if (r.error.size() > 200) std::abort();
        for (const char c : r.error)
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) std::abort();
        return 0;
    }
    for (const auto& e : r.events) {
        if (e.sample < 0 || e.line < 1) std::abort();
        using E = korvane::RenderEvent;
        const bool ok = e.kind == E::kMidi     ? e.a >= 0 && e.a <= 255 && e.b >= 0 && e.b <= 255 && e.c >= 0 && e.c <= 255
                        : e.kind == E::kKnob   ? e.a >= 1 && e.a <= 42
                        : e.kind == E::kSwitch ? e.a == 2 || e.a == 17 || e.a == 23
                        : e.kind == E::kSelect ? ((e.a >= 1 && e.a <= 6) || e.a == 8) && e.b >= 0 && e.b < 12
                                               : e.a >= 1 && e.a <= 16;
        if (!ok) std::abort();
    }
    return 0;
}
