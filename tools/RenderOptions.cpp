/*
 * Turns the command line of korvane-render into a RenderOptions, and holds the usage text.
 * parseRenderOptions walks the arguments once, storing values as it meets them and noting in local
 * flags which options were given. Rules that involve several options wait until the loop is over,
 * so the options may come in any order. The first problem found is returned as a message; an empty
 * string means the options were accepted, or that help was asked for. The small parsers above it
 * turn text into numbers and leave their output untouched on failure.
 */
#include "tools/RenderOptions.h"

#include "files/InputFile.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace korvane {

// The limits in this text are written out by hand, as are some in the messages below. A change to
// a constant such as Tuning::kMinA4, PlayingOptions::kMaxBendRange or the buffer length has to be
// repeated here.
const char* const kRenderUsage =
    "usage: korvane-render [--state FILE.kvb] [--patch FILE.kvp] [--seq FILE.kvs] [--external] [--exact]\n"
    "                      [--events FILE.txt] [--midi FILE.mid] [--learn FILE.INI]\n"
    "                      [--tuning table|equal] [--a4 HZ] [--scala FILE.scl [--kbm FILE.kbm]]\n"
    "                      [--channel 1..16|omni] [--bend-range N]\n"
    "                      [--velocity-volume N] [--velocity-filter N]\n"
    "                      (--samples N | --seconds S) --out FILE.wav\n"
    "       korvane-render --repair FILE.wav\n"
    "\n"
    "Renders what Korvane plays after loading the given files and pressing Play, as a WAV file.\n"
    "  --state, --patch, --seq  load a state, patch or sequence file (in that order)\n"
    "  --external               sequencer mode \"External (MIDI)\" instead of \"Internal\"\n"
    "  --exact                  as Live mode plays: every event at its own sample (not before its\n"
    "                           buffer), and the voice released at the start as after a key-up\n"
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
    "  --tuning table|equal     the Korvane table (the default) or equal temperament\n"
    "  --a4 HZ                  equal temperament's A4 (MIDI key 69), 220 to 880; default 440\n"
    "  --scala FILE.scl         a Scala scale instead, degree 0 on key 60 (middle C from --a4),\n"
    "    [--kbm FILE.kbm]       or placed by a Scala keyboard mapping\n"
    "  --channel 1..16|omni     the MIDI channel notes, wheel and controllers are heard on; default 1\n"
    "  --bend-range N           the pitch wheel's range in semitones, 0 to 24; default 0 (no bend)\n"
    "  --velocity-volume N      % of the volume a soft note loses, 0 to 100; default 0\n"
    "  --velocity-filter N      % of the filter envelope a soft note loses, 0 to 100; default 0\n"
    "  --samples N, --seconds S length; whole buffers of 441 samples are rendered\n"
    "  --out FILE.wav           output file, written only when the render succeeds\n"
    "  --repair FILE.wav        finish a recording that was cut off (a crash, a kill, a power\n"
    "                           cut): writes the sizes from the file's length and the \"fact\"\n"
    "                           chunk; a file that is not such a recording is left as it is\n";

namespace {

// Only digits pass, so signs, spaces and a "0x" prefix are refused and strtoll needs no end
// pointer. The empty string is tested apart because it would pass the digit test: both lengths are
// 0. errno then catches a number too large for long long.
bool parseCount(const char* s, int64_t& out) {
    if (*s == '\0' || std::strspn(s, "0123456789") != std::strlen(s)) return false;
    errno = 0;
    const long long v = std::strtoll(s, nullptr, 10);
    if (errno != 0) return false;
    out = v;
    return true;
}

// Takes seconds and gives samples at 44100 per second. The character test keeps out signs,
// exponents, "inf" and "nan", which strtold would accept. The end pointer catches what is left:
// "1.2.3" stops at the second dot, and "." converts nothing. The cap of 1e9 seconds keeps the
// product near 4.4e13, well inside int64_t.
bool parseSeconds(const char* s, int64_t& out) {
    if (*s == '\0' || std::strspn(s, "0123456789.") != std::strlen(s)) return false;
    errno = 0;
    char* end = nullptr;
    const long double v = std::strtold(s, &end);
    if (errno != 0 || *end != '\0' || !(v >= 0) || v > 1e9L) return false;
    // Rounds to a whole sample: "0.5" gives 22050, and "0.00001" gives 0.
    out = std::llrint(v * 44100.0L);
    return true;
}

}  // namespace

// A whole number from low to high for option a.
bool parseAmount(const char* s, int32_t low, int32_t high, int32_t& out) {
    // The length test counts leading zeros too: "000012" is 12, but "0000012" is refused. The cast
    // is exact because v lies between two int32_t bounds.
    int64_t v = 0;
    if (std::strlen(s) > 6 || !parseCount(s, v) || v < low || v > high) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// On an error opt may already hold the values of earlier arguments, so a caller should use it only
// after an empty return. argv[0], the program's name, is skipped.
std::string parseRenderOptions(int argc, const char* const* argv, RenderOptions& opt) {
    // These flags record that an option was given, which its value can't show: "--bend-range 0"
    // stores the same number as the default.
    bool haveLength = false;
    bool haveTuning = false, haveA4 = false, haveChannel = false, haveBend = false, haveVolume = false,
         haveFilter = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves i on to the option's value, so the loop's own step then lands on the next option.
        // The next word is taken whatever it looks like: "--state --patch" reads "--patch" as the
        // file name. At the end of the arguments it returns false and leaves v alone.
        auto value = [&](const char*& v) {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        const char* v = nullptr;
        // Returns at once, so later arguments are not looked at and the checks after the loop
        // don't run. An error in an earlier argument still comes first.
        if (a == "--help" || a == "-h") {
            opt.help = true;
            return {};
        } else if (a == "--repair") {
            if (!value(v) || *v == '\0') return "--repair needs a file name";
            if (opt.repair) return "--repair given twice";
            opt.repair = std::string(v);
        } else if (a == "--external") {
            opt.external = true;
        } else if (a == "--exact") {
            opt.exact = true;
        } else if (a == "--state" || a == "--patch" || a == "--seq" || a == "--events" || a == "--midi" ||
                   a == "--learn" || a == "--out") {
            if (!value(v)) return a + " needs a file name";
            // A null slot stands for --out, whose field is a plain string and not an optional.
            std::optional<std::string>* slot = a == "--state"    ? &opt.state
                                               : a == "--patch"  ? &opt.patch
                                               : a == "--seq"    ? &opt.seq
                                               : a == "--events" ? &opt.events
                                               : a == "--midi"   ? &opt.midi
                                               : a == "--learn"  ? &opt.learn
                                                                 : nullptr;
            if (slot != nullptr) {
                if (slot->has_value()) return a + " given twice";
                *slot = std::string(v);
            } else {
                if (!opt.out.empty()) return "--out given twice";
                // An empty opt.out means "not given", both in the test above and in the check
                // after the loop, so an empty name can't be stored.
                if (*v == '\0') return "--out needs a file name";
                opt.out = v;
            }
        } else if (a == "--tuning") {
            if (!value(v)) return "--tuning needs table or equal";
            if (haveTuning) return "--tuning given twice";
            // Needed even for "table": the check against --scala after the loop asks whether
            // --tuning was given, not what it chose.
            haveTuning = true;
            if (std::strcmp(v, "table") == 0)
                opt.tuning = TuningKind::Table;
            else if (std::strcmp(v, "equal") == 0)
                opt.tuning = TuningKind::Equal;
            else
                return "--tuning takes table or equal, not " + printableExcerpt(v);
        } else if (a == "--a4") {
            if (!value(v)) return "--a4 needs a number of hertz";
            if (haveA4) return "--a4 given twice";
            haveA4 = true;
            // Written as a negated range so that a NaN, for which both comparisons are false, is
            // refused too.
            if (!parseDecimal(v, opt.a4) || !(opt.a4 >= Tuning::kMinA4 && opt.a4 <= Tuning::kMaxA4))
                return "--a4 takes hertz from 220 to 880, not " + printableExcerpt(v);
        } else if (a == "--scala" || a == "--kbm") {
            if (!value(v) || *v == '\0') return a + " needs a file name";
            // Either option may come first, so whether --kbm has its --scala is checked after the
            // loop.
            std::optional<std::string>& slot = a == "--scala" ? opt.scala : opt.kbm;
            if (slot) return a + " given twice";
            slot = std::string(v);
        } else if (a == "--channel") {
            if (!value(v)) return "--channel needs 1..16 or omni";
            if (haveChannel) return "--channel given twice";
            haveChannel = true;
            if (!PlayingOptions::parseChannel(v, opt.playing.channel))
                return "--channel takes 1..16 or omni, not " + printableExcerpt(v);
        } else if (a == "--bend-range" || a == "--velocity-volume" || a == "--velocity-filter") {
            // Three options share this branch, and the references pick the flag and the field to
            // fill. The last arm of both choices takes whatever name is left, so a new name in the
            // condition above needs its own arm in each, or it would write velocityFilter.
            const bool bend = a == "--bend-range";
            bool& given = bend ? haveBend : a == "--velocity-volume" ? haveVolume : haveFilter;
            int32_t& slot = bend                       ? opt.playing.bendRange
                            : a == "--velocity-volume" ? opt.playing.velocityVolume
                                                       : opt.playing.velocityFilter;
            const int32_t high = bend ? PlayingOptions::kMaxBendRange : 100;
            if (!value(v)) return a + " needs a number";
            if (given) return a + " given twice";
            given = true;
            if (!parseAmount(v, 0, high, slot))
                return a + " takes a whole number from 0 to " + std::to_string(high) + ", not " + printableExcerpt(v);
        } else if (a == "--samples" || a == "--seconds") {
            if (!value(v)) return a + " needs a number";
            if (haveLength) return "give one of --samples and --seconds, once";
            haveLength = true;
            // Both options end as a sample count in opt.samples, which is why one flag covers
            // them: "--samples 100 --seconds 1" is refused just like a repeated --samples.
            const bool ok = a == "--samples" ? parseCount(v, opt.samples) : parseSeconds(v, opt.samples);
            if (!ok) return "bad number for " + a + ": " + printableExcerpt(v);
        } else {
            return "unknown argument: " + printableExcerpt(a);
        }
    }
    if (opt.repair) {
        // The three are the program, --repair and the name. Returning here skips the length and
        // --out checks, which a repair has no use for.
        if (argc != 3) return "--repair takes the file name alone";
        return {};
    }
    if (opt.scala) {
        // Even "--tuning table" conflicts with --scala. This block must stay ahead of the --a4
        // check, which reads the tuning set here.
        if (haveTuning) return "give one of --tuning and --scala";
        opt.tuning = TuningKind::Scala;
    }
    if (opt.kbm && !opt.scala) return "--kbm needs --scala";
    // A keyboard mapping leaves --a4 without effect, so "--scala x.scl --a4 442" passes but adding
    // --kbm makes it an error.
    if (haveA4 && opt.tuning != TuningKind::Equal && !(opt.scala && !opt.kbm))
        return "--a4 tunes --tuning equal, or --scala without --kbm";
    // With --midi the length may be left out: renderOffline takes it from the file's end when
    // opt.samples is negative.
    if (!haveLength && !opt.midi) return "missing --samples N or --seconds S";
    // Covers lengths given on the command line, such as "--seconds 50000", which is 2205000000
    // samples. A length taken from a MIDI file is tested in renderOffline, once it is known.
    if (opt.samples > kMaxRenderSamples) return "too long for one WAV file: at most 2000000000 samples";
    if (opt.out.empty()) return "missing --out FILE.wav";
    return {};
}

}  // namespace korvane
