// The events file of the offline renderer: one timed user action per line.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace korvane {

struct RenderEvent {
    enum Kind { kMidi, kKnob, kSwitch, kSelect, kPhrase } kind = kMidi;
    int64_t sample = 0;
    int line = 0;
    // kMidi: the three bytes; kKnob: n, value; kSwitch: n; kSelect: n, index; kPhrase: n.
    int32_t a = 0, b = 0, c = 0;
};

struct EventsParseResult {
    std::vector<RenderEvent> events;  // in file order
    std::string error;                // empty on success; names the line and shows it, cut
};

// Lines: "<sample> <status> <data1> <data2>" (hex bytes), "<sample> knob <n> <value>",
// "<sample> switch <n>", "<sample> select <n> <index>", "<sample> phrase <n>".
// '#' starts a comment line; blank lines are skipped.
EventsParseResult parseEvents(std::istream& in);

}  // namespace korvane
