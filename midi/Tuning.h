// The tuning every note plays through, MIDI's, the keyboards' and the sequencer's alike: the
// Korvane table, equal temperament from a reference A4, or a Scala scale with its keyboard
// mapping. It gives each key its frequency once, when the tuning is chosen; the note table
// holds them for the lookups.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "engine/Numeric.h"
#include "midi/ScalaFile.h"

namespace korvane {

enum class TuningKind : int { Table = 0, Equal = 1, Scala = 2 };
// The setup dialog's list, in TuningKind order.
inline constexpr const char* kTuningNames[3] = {"Korvane table", "Equal temperament", "Scala file"};

struct Tuning {
    static constexpr extended kDefaultA4 = 440.0L;
    static constexpr int kMinA4 = 220, kMaxA4 = 880;  // whole hertz or not, within these

    TuningKind kind = TuningKind::Table;
    // A4 (MIDI key 69) in equal temperament; a Scala scale without a keyboard mapping has its
    // degree 0 on key 60, tuned to middle C of equal temperament from this A4.
    extended a4 = kDefaultA4;
    ScalaScale scale;
    std::optional<KeyboardMapping> mapping;
    std::string sclPath, kbmPath;  // where scale and mapping were read from

    // Reads the scale (and the mapping, if kbm is not empty) into a Scala tuning; on a problem,
    // returns one line naming the file and what is wrong, and leaves the tuning as it was.
    std::string loadScala(const std::string& scl, const std::string& kbm);
};

// Keys 0..131 (the note table's indexes 12..143): a frequency in Hz, or kSilent for a key the
// mapping leaves out. Each is computed in extended precision and rounded once to double.
struct TunedKeys {
    static constexpr int kKeys = 132;
    static constexpr double kSilent = -1.0;
    std::array<double, kKeys> hz{};
};

// Equal temperament: A4 x 2^((key - 69) / 12), as A4 x 2^(r / 12) (r = 0..11, constants to the
// last bit of extended) rounded to double, then scaled by the whole octaves (exactly).
// Scala: reference frequency x ratio(key's degree) / ratio(reference key's degree), where a
// degree d = q N + r (N notes) has the ratio period^q x ratio r. Frequencies are held to at
// most 20000 Hz (what an oscillator reaches).
TunedKeys tuneKeys(const Tuning& t);

// The label of a key in the sequencer window: in equal temperament its name with the octave
// (C4 is key 60); in a Scala tuning its degree in the scale and the repeat ("0.4": degree 0 of
// the repeat that holds the middle key), "--" for a silent key. The Korvane table has labels of
// its own (the sequencer's), for which this gives an empty string.
std::string keyLabel(const Tuning& t, int key);

}  // namespace korvane
