// Scala tuning files: a scale (.scl) and a keyboard mapping (.kbm), read from their text. The
// reader takes what the format allows and nothing more, within fixed bounds, and says what is
// wrong and on which line otherwise.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/Numeric.h"

namespace korvane {

// A scale: its degrees above the unison as frequency ratios, in file order; the last is the
// period (the formal octave) that repeats the scale.
struct ScalaScale {
    std::string description;
    std::vector<extended> ratios;
};

// A keyboard mapping: which scale degree each key plays and the frequency of one key.
struct KeyboardMapping {
    int size = 0;                 // keys in one repeat of the map; 0: key n plays degree n - middle
    int first = 0, last = 127;    // keys retuned; the others are silent
    int middle = 60;              // the key of degree 0 (the map's first entry)
    int reference = 69;           // the key whose frequency is given
    extended frequency = 440.0L;  // in Hz
    int octaveDegree = 0;         // the degree one repeat of the map moves by; 0: the scale's size
    std::vector<int> map;         // size entries: a degree, or kUnmapped
    static constexpr int kUnmapped = -1;
};

struct ScalaLimits {
    static constexpr size_t kMaxFileBytes = 1 << 20;
    static constexpr int kMaxDegrees = 4096;
    static constexpr int kMaxKey = 131;  // keys 0..131: MIDI's and the sequencer's
    static constexpr extended kMaxCents = 100000.0L;
};

// Each returns an empty string, or one line naming what is wrong (and the line's number).
std::string readScalaScale(std::string_view text, ScalaScale& out);
std::string readKeyboardMapping(std::string_view text, KeyboardMapping& out);

// A decimal number: optional sign, digits, and a fraction after one '.' (either side may be
// empty, not both), nothing else. Read digit by digit in extended precision, so no locale has a
// say.
bool parseDecimal(std::string_view text, extended& out);

// Reads a whole file of at most ScalaLimits::kMaxFileBytes; an empty string, or what is wrong.
std::string readTextFile(const std::string& path, std::string& text);

}  // namespace korvane
