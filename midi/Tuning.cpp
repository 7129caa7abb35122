/*
 * Works out the frequency of 132 keys for the chosen tuning and names those keys for display. In a
 * Scala tuning tuneKeys and keyLabel both ask degreeOf which degree a key plays, so a key that
 * sounds has a degree label and a silent one shows "--". ratioOf then turns the degree into a
 * ratio, and dividing by the reference key's ratio puts that key on the mapping's frequency.
 * loadScala supplies the scale and mapping, and replaces them only once every file has parsed.
 */
#include "midi/Tuning.h"

#include <algorithm>
#include <cmath>

#include "midi/NoteTable.h"

namespace korvane {

namespace {

// 2^(r / 12), r = 0..11.
constexpr extended kSemitones[12] = {
    1.0L,
    1.0594630943592952645618L,
    1.1224620483093729814335L,
    1.1892071150027210667174L,
    1.2599210498948731647672L,
    1.3348398541700343648308L,
    1.4142135623730950488016L,
    1.4983070768766814987992L,
    1.5874010519681994747517L,
    1.6817928305074290860622L,
    1.7817974362806786094804L,
    1.8877486253633869932838L,
};

constexpr double kMaxHz = 20000.0;

// Rounds the quotient down where C++ truncates: floorDiv(-9, 12) is 0 - 1 = -1, which leaves the
// remainder -9 + 12 = 3, fit to index an array. b must not be 0.
int floorDiv(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

double equalTempered(extended a4, int key) {
    const int n = key - 69;
    const int q = floorDiv(n, 12);
    // Key 60 at A4 = 440 has n = -9, q = -1 and index 3: about 523.25 Hz, halved by ldexp to
    // 261.63. The cap matters at a high A4: at 880, key 131 would reach about 31600 Hz.
    return std::min(std::ldexp(static_cast<double>(a4 * kSemitones[n - 12 * q]), q), kMaxHz);
}

KeyboardMapping defaultMapping(extended a4) {
    KeyboardMapping m;
    m.first = 0;
    m.last = TunedKeys::kKeys - 1;
    m.middle = 60;
    m.reference = 60;
    m.frequency = a4 * kSemitones[3] / 2.0L;  // C4: 2^(3/12) above A3
    return m;
}

// The degree a key plays, or false for a silent key.
bool degreeOf(const KeyboardMapping& m, int scaleSize, int key, int& degree) {
    if (key < m.first || key > m.last) return false;
    const int i = key - m.middle;
    // Size 0 means a linear mapping, one degree per key. Handling it here also keeps the division
    // below from having a zero divisor.
    if (m.size == 0) {
        degree = i;
        return true;
    }
    const int repeat = floorDiv(i, m.size);
    const int entry = m.map[static_cast<size_t>(i - repeat * m.size)];
    if (entry == KeyboardMapping::kUnmapped) return false;
    degree = entry + repeat * (m.octaveDegree != 0 ? m.octaveDegree : scaleSize);
    return true;
}

// The list has no entry for the 1/1 of degree 0, so degree r sits at index r - 1 and the last
// entry is the period. In a scale of 12, degree -1 gives q = -1 and r = 11: ratios[10] divided by
// the period. s.ratios must not be empty.
extended ratioOf(const ScalaScale& s, int degree) {
    const int n = static_cast<int>(s.ratios.size());
    const int q = floorDiv(degree, n);
    const int r = degree - q * n;
    const extended step = r == 0 ? 1.0L : s.ratios[static_cast<size_t>(r - 1)];
    return q == 0 ? step : step * std::pow(s.ratios.back(), static_cast<extended>(q));
}

// The reference key's degree as the mapping gives it, or its place counted from the middle key
// where the mapping leaves it out (its frequency still fixes the others').
int referenceDegree(const KeyboardMapping& m, int scaleSize) {
    // The reference key may lie outside first..last, so the copy opens the range to find its
    // degree all the same.
    KeyboardMapping all = m;
    all.first = 0;
    all.last = TunedKeys::kKeys - 1;
    int degree = 0;
    if (degreeOf(all, scaleSize, m.reference, degree)) return degree;
    return m.reference - m.middle;
}

}  // namespace

std::string Tuning::loadScala(const std::string& scl, const std::string& kbm) {
    std::string text;
    ScalaScale s;
    if (std::string problem = readTextFile(scl, text); !problem.empty()) return problem;
    if (std::string problem = readScalaScale(text, s); !problem.empty()) return scl + ": " + problem;
    std::optional<KeyboardMapping> m;
    if (!kbm.empty()) {
        if (std::string problem = readTextFile(kbm, text); !problem.empty()) return problem;
        m.emplace();
        if (std::string problem = readKeyboardMapping(text, *m); !problem.empty())
            return kbm + ": " + problem;
    }
    // Nothing below returns early. With an empty kbm, m holds nothing, which drops an earlier
    // mapping and brings defaultMapping into use.
    kind = TuningKind::Scala;
    scale = std::move(s);
    mapping = std::move(m);
    sclPath = scl;
    kbmPath = kbm;
    return {};
}

TunedKeys tuneKeys(const Tuning& t) {
    TunedKeys keys;
    switch (t.kind) {
        case TuningKind::Table: {
            const NoteTable table;
            for (int k = 0; k < TunedKeys::kKeys; ++k)
                keys.hz[static_cast<size_t>(k)] = static_cast<double>(table.entry(k + NoteTable::kFirst));
            break;
        }
        case TuningKind::Equal:
            for (int k = 0; k < TunedKeys::kKeys; ++k)
                keys.hz[static_cast<size_t>(k)] = equalTempered(t.a4, k);
            break;
        case TuningKind::Scala: {
            if (t.scale.ratios.empty()) {
                keys.hz.fill(TunedKeys::kSilent);
                break;
            }
            const KeyboardMapping m = t.mapping ? *t.mapping : defaultMapping(t.a4);
            const int n = static_cast<int>(t.scale.ratios.size());
            const extended reference = ratioOf(t.scale, referenceDegree(m, n));
            for (int k = 0; k < TunedKeys::kKeys; ++k) {
                int degree = 0;
                double& hz = keys.hz[static_cast<size_t>(k)];
                if (!degreeOf(m, n, k, degree)) {
                    hz = TunedKeys::kSilent;
                    continue;
                }
                const extended f = m.frequency * ratioOf(t.scale, degree) / reference;
                // A period below 1 or far above can take a key out of every range.
                hz = std::isfinite(f) ? static_cast<double>(std::min<extended>(f, kMaxHz)) : kMaxHz;
                // A zero or negative result becomes 0, so that no computed frequency can be taken
                // for kSilent, which is -1.
                if (!(hz > 0)) hz = 0;
            }
            break;
        }
    }
    return keys;
}

std::string keyLabel(const Tuning& t, int key) {
    static constexpr const char* kNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                               "F#", "G",  "G#", "A",  "A#", "B"};
    switch (t.kind) {
        case TuningKind::Table:
            return {};
        case TuningKind::Equal:
            return kNames[key % 12] + std::to_string(floorDiv(key, 12) - 1);
        case TuningKind::Scala: {
            if (t.scale.ratios.empty()) return "--";
            const KeyboardMapping m = t.mapping ? *t.mapping : defaultMapping(t.a4);
            const int n = static_cast<int>(t.scale.ratios.size());
            int degree = 0;
            if (!degreeOf(m, n, key, degree)) return "--";
            // Degree -1 of a 12-note scale is in repeat -1 and reads "11.3".
            const int repeat = floorDiv(degree, n);
            return std::to_string(degree - repeat * n) + "." + std::to_string(repeat + 4);
        }
    }
    return {};
}

}  // namespace korvane
