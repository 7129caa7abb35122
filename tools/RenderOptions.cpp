/*
 * Turns the command line of korvane-render into a RenderOptions, or into one error line.
 * parseRenderOptions walks argv once from left to right, storing values and refusing repeats, and
 * then checks what only the whole line can show: a lone --repair, a length, an output file. The
 * two number parsers accept less than the C library calls they use, and they leave their output
 * untouched when they refuse.
 */
#include "tools/RenderOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace korvane {

const char* const kRenderUsage =
    "usage: korvane-render [--state FILE.kvb] [--patch FILE.kvp] [--seq FILE.kvs] [--external]\n"
    "                      [--events FILE.txt] [--midi FILE.mid] [--learn FILE.INI]\n"
    "                      (--samples N | --seconds S) --out FILE.wav\n"
    "       korvane-render --repair FILE.wav\n"
    "\n"
    "Renders what Korvane plays after loading the given files and pressing Play, as a WAV file.\n"
    "  --state, --patch, --seq  load a state, patch or sequence file (in that order)\n"
    "  --external               sequencer mode \"External (MIDI)\" instead of \"Internal\"\n"
    "  --events FILE            timed actions, one per line:\n"
    "                             <sample> <status> <data1> <data2>   MIDI bytes in hex\n"
    "                             <sample> knob <n> <value>           front-panel knob 1..42\n"
    "                             <sample> switch <n>                 LED switch 2, 17 or 23\n"
    "                             <sample> select <n> <index>         selector 1..6 or 8\n"
    "                             <sample> phrase <n>                 sequencer phrase button 1..16\n"
    "                           '#' starts a comment line\n"
    "  --midi FILE.mid          a Standard MIDI File (format 0 or 1) played through the MIDI input,\n"
    "                           each message before the buffer its sample falls in, after the events\n"
    "                           file's actions for that buffer; without a length, renders to the\n"
    "                           file's last event plus two seconds\n"
    "  --learn FILE.INI         controllers learned in that settings file move their controls\n"
    "  --samples N, --seconds S length; whole buffers of 441 samples are rendered\n"
    "  --out FILE.wav           output file, written only when the render succeeds\n"
    "  --repair FILE.wav        finish a recording that was cut off (a crash, a kill, a power\n"
    "                           cut): writes the sizes from the file's length and the \"fact\"\n"
    "                           chunk; a file that is not such a recording is left as it is\n";

namespace {

// Only digits get through, so the signs and leading spaces that strtoll would accept are refused
// and the result is never negative. errno is cleared first because strtoll sets it on overflow but
// does not reset it on success.
bool parseCount(const char* s, int64_t& out) {
    if (*s == '\0' || std::strspn(s, "0123456789") != std::strlen(s)) return false;
    errno = 0;
    const long long v = std::strtoll(s, nullptr, 10);
    if (errno != 0) return false;
    out = v;
    return true;
}

// The character check keeps out signs, exponents, hex, "inf" and "nan", all of which strtold would
// read. It lets "1.2.3" and "." through, and the test on end refuses those: the first stops at its
// second dot, the second converts nothing.
bool parseSeconds(const char* s, int64_t& out) {
    if (*s == '\0' || std::strspn(s, "0123456789.") != std::strlen(s)) return false;
    errno = 0;
    char* end = nullptr;
    const long double v = std::strtold(s, &end);
    // The bound of 1e9 seconds keeps the product below within int64_t; the tighter limit on
    // samples comes later, in parseRenderOptions. For example "0.5" gives 22050 and "0.00001"
    // gives 0.441, which rounds to 0.
    if (errno != 0 || *end != '\0' || !(v >= 0) || v > 1e9L) return false;
    out = std::llrint(v * 44100.0L);
    return true;
}

}  // namespace

// Stops at the first error, so opt may be partly filled then. --help ends the parse at once, but a
// bad argument before it is reported first.
std::string parseRenderOptions(int argc, const char* const* argv, RenderOptions& opt) {
    bool haveLength = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves i on to the value, so the loop does not read it as an option: "--out --seq" names
        // a file "--seq".
        auto value = [&](const char*& v) {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (a == "--help" || a == "-h") {
            opt.help = true;
            return {};
        } else if (a == "--repair") {
            if (!value(v) || *v == '\0') return "--repair needs a file name";
            if (opt.repair) return "--repair given twice";
            opt.repair = std::string(v);
        } else if (a == "--external") {
            opt.external = true;
        } else if (a == "--state" || a == "--patch" || a == "--seq" || a == "--events" || a == "--midi" ||
                   a == "--learn" || a == "--out") {
            if (!value(v)) return a + " needs a file name";
            std::optional<std::string>* slot = a == "--state"    ? &opt.state
                                               : a == "--patch"  ? &opt.patch
                                               : a == "--seq"    ? &opt.seq
                                               : a == "--events" ? &opt.events
                                               : a == "--midi"   ? &opt.midi
                                               : a == "--learn"  ? &opt.learn
                                                                 : nullptr;
            // A null slot means --out, which is a plain string where empty stands for "not given";
            // hence its own tests.
            if (slot != nullptr) {
                if (slot->has_value()) return a + " given twice";
                *slot = std::string(v);
            } else {
                if (!opt.out.empty()) return "--out given twice";
                if (*v == '\0') return "--out needs a file name";
                opt.out = v;
            }
        } else if (a == "--samples" || a == "--seconds") {
            if (!value(v)) return a + " needs a number";
            if (haveLength) return "give one of --samples and --seconds, once";
            haveLength = true;
            const bool ok = a == "--samples" ? parseCount(v, opt.samples) : parseSeconds(v, opt.samples);
            if (!ok) return "bad number for " + a + ": " + v;
        } else {
            return "unknown argument: " + a;
        }
    }
    if (opt.repair) {
        // Three arguments are the program, --repair and its name.
        if (argc != 3) return "--repair takes the file name alone";
        return {};
    }
    // With --midi alone samples stays -1, which also passes the limit check below.
    if (!haveLength && !opt.midi) return "missing --samples N or --seconds S";
    if (opt.samples > kMaxRenderSamples) return "too long for one WAV file: at most 2000000000 samples";
    if (opt.out.empty()) return "missing --out FILE.wav";
    return {};
}

}  // namespace korvane
