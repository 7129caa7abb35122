/*
 * Turns the text of an events file into a list of RenderEvent records, or into one error message.
 * Lines are split into words: the first is the sample index, the second chooses the kind of event,
 * and a second word that names no kind is taken as the first of three MIDI bytes. parseInt checks
 * the numbers against their ranges, so the narrowing casts that follow lose nothing. Events keep
 * the order of the file, since nothing is sorted here, and the first bad line ends the parse.
 */
#include "tools/EventsFile.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "engine/Knobs.h"
#include "files/InputFile.h"

namespace korvane {

namespace {

// Writes out only on success. errno is cleared first because strtoll sets it on overflow but
// leaves it alone otherwise. Comparing end with the end of the string refuses trailing characters,
// as in "12x".
bool parseInt(const std::string& s, int base, int64_t lo, int64_t hi, int64_t& out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, base);
    if (errno != 0 || end != s.c_str() + s.size() || v < lo || v > hi) return false;
    // strtoll takes a leading sign and "0x" prefix; a byte or a sample index takes neither.
    if (base == 16 && s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    out = v;
    return true;
}

}  // namespace

EventsParseResult parseEvents(std::istream& in) {
    EventsParseResult r;
    std::string text;
    int lineNo = 0;
    while (std::getline(in, text)) {
        ++lineNo;
        // getline removes only the line feed. The word split would skip a carriage return anyway,
        // but the error excerpt would show it.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        // Words split at any white space (vertical tabs and form feeds too); a line without
        // words is blank.
        std::istringstream words(text);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty() || w[0][0] == '#') continue;
        // Events from earlier good lines are dropped, so a caller gets the whole list or none of
        // it.
        auto fail = [&](const std::string& why) {
            r.events.clear();
            // The line as read, control bytes shown and cut to a readable length.
            r.error = "line " + std::to_string(lineNo) + ": " + why + ": " + printableExcerpt(text);
            return r;
        };

        RenderEvent e;
        e.line = lineNo;
        int64_t v = 0;
        // parseInt accepts a sign in base 10, so "+5" and "-0" have to be refused here.
        if (w[0].find_first_not_of("0123456789") != std::string::npos ||
            !parseInt(w[0], 10, 0, INT64_MAX / 2, e.sample))
            return fail("bad sample index");
        // A line with a sample index alone leaves this empty, matches no keyword and ends as
        // "unknown event" below.
        const std::string& what = w.size() > 1 ? w[1] : std::string();
        int64_t n = 0;
        if (what == "knob") {
            if (w.size() != 4) return fail("expected: <sample> knob <n> <value>");
            if (!parseInt(w[2], 10, 1, kWheelCount, n)) return fail("knob number must be 1..42");
            if (!parseInt(w[3], 10, INT32_MIN, INT32_MAX, v)) return fail("bad knob value");
            e.kind = RenderEvent::kKnob;
            e.a = static_cast<int32_t>(n);
            e.b = static_cast<int32_t>(v);
        } else if (what == "switch") {
            if (w.size() != 3) return fail("expected: <sample> switch <n>");
            // The range test runs first, so the cast to int is made on a number from 2 to 23.
            if (!parseInt(w[2], 10, 2, 23, n) || !isSoundSwitch(static_cast<int>(n)))
                return fail("switch number must be 2, 17 or 23");
            e.kind = RenderEvent::kSwitch;
            e.a = static_cast<int32_t>(n);
        } else if (what == "select") {
            if (w.size() != 4) return fail("expected: <sample> select <n> <index>");
            if (!parseInt(w[2], 10, 1, 8, n) || !selectorRow(static_cast<int>(n)))
                return fail("selector number must be 1..6 or 8");
            // The row was found to exist just above. With 5 items the highest index accepted is 4.
            const int64_t items = static_cast<int64_t>(selectorRow(static_cast<int>(n))->items.size());
            if (!parseInt(w[3], 10, 0, items - 1, v))
                return fail("item index must be 0.." + std::to_string(items - 1));
            e.kind = RenderEvent::kSelect;
            e.a = static_cast<int32_t>(n);
            e.b = static_cast<int32_t>(v);
        } else if (what == "phrase") {
            if (w.size() != 3) return fail("expected: <sample> phrase <n>");
            if (!parseInt(w[2], 10, 1, 16, n)) return fail("phrase number must be 1..16");
            e.kind = RenderEvent::kPhrase;
            e.a = static_cast<int32_t>(n);
        } else {
            if (w.size() != 4) return fail("unknown event");
            int64_t bytes[3];
            for (int i = 0; i < 3; ++i)
                if (w[i + 1].size() > 2 || !parseInt(w[i + 1], 16, 0, 255, bytes[i]))
                    return fail("MIDI bytes must be hexadecimal 00..FF");
            e.kind = RenderEvent::kMidi;
            e.a = static_cast<int32_t>(bytes[0]);
            e.b = static_cast<int32_t>(bytes[1]);
            e.c = static_cast<int32_t>(bytes[2]);
        }
        r.events.push_back(e);
    }
    return r;
}

}  // namespace korvane
