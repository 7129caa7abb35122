// Tunings: every MIDI key's frequency in the Korvane table, in equal temperament and in Scala
// scales whose cents are known, and the Scala reader on good and bad files.
#include "midi/Tuning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "midi/NoteTable.h"

using namespace korvane;

namespace {

const std::string kScales = KORVANE_SCALES_DIR;

// Loads a scale and, if one is named, a keyboard mapping. A failed load is recorded with EXPECT
// because ASSERT returns without a value, which a function returning a Tuning cannot do.
Tuning scala(const std::string& scl, const std::string& kbm = {}) {
    Tuning t;
    // An empty mapping name is passed on as it is, since that means "no mapping". Putting the
    // folder in front would turn it into the path of a folder.
    const std::string problem = t.loadScala(kScales + "/" + scl, kbm.empty() ? kbm : kScales + "/" + kbm);
    EXPECT_EQ(problem, "") << scl;
    return t;
}

// Sets the fields directly, so a4 gets none of the checking that a value typed in the setup dialog
// goes through.
Tuning equal(extended a4) {
    Tuning t;
    t.kind = TuningKind::Equal;
    t.a4 = a4;
    return t;
}

// Middle C of equal temperament at A4 = 440 Hz.
constexpr long double kC4 = 261.625565300598634L;

struct TuningCase {
    const char* name;
    Tuning tuning;
    // The frequency expected for a key (0 for silent), and the relative error allowed.
    std::function<long double(int key)> expected;
    // Zero asks for exact equality and not for a relative error.
    long double tolerance;
};

// Key 69 gives a4 itself, key 81 twice that, and key 60 at 440 gives 440 x 2^(-9/12), about
// 261.63. The divisor must be a floating-point number, or integer division would put all keys of
// an octave on one pitch.
long double twelveTet(long double a4, int key) { return a4 * std::exp2((key - 69) / 12.0L); }

// Key 60 = degree 0, scale ratios by degree within the octave.
long double justC(int key) {
    // One operand of each quotient is a long double; with two integers, 16 / 15 would be 1.
    static constexpr long double kRatios[12] = {1.0L,     16 / 15.0L, 9 / 8.0L,   6 / 5.0L,
                                                5 / 4.0L, 4 / 3.0L,   45 / 32.0L, 3 / 2.0L,
                                                8 / 5.0L, 5 / 3.0L,   9 / 5.0L,   15 / 8.0L};
    const int n = key - 60;
    // Rounds the octave down, where plain division rounds towards zero. Key 59 has n = -1 and
    // gives octave -1 and degree 11, so 15/8 an octave lower; key 48 has n = -12 and gives octave
    // -1 and degree 0. The index into the ratios thus stays within 0 to 11.
    const int octave = n >= 0 ? n / 12 : -((11 - n) / 12);
    return kC4 * kRatios[n - 12 * octave] * std::exp2(static_cast<long double>(octave));
}

}  // namespace

// The whole keyboard, key by key, in each tuning.
TEST(Tuning, EveryMidiKeysFrequencyInEachTuning) {
    // Never retuned, so it serves as the reference for the first case, whose lambda holds a
    // reference to it.
    const NoteTable korvane;
    // The white keys from C4 play a just major scale; the black keys are silent.
    auto whiteKeys = [](int key) -> long double {
        // Scale degree for each semitone above C, with -1 for a black key. Key 64 is semitone 4,
        // degree 2, ratio 5/4.
        static constexpr int kDegree[12] = {0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6};
        static constexpr long double kRatios[7] = {1.0L,     9 / 8.0L, 5 / 4.0L, 4 / 3.0L,
                                                   3 / 2.0L, 5 / 3.0L, 15 / 8.0L};
        const int n = key - 60, octave = n >= 0 ? n / 12 : -((11 - n) / 12), d = kDegree[n - 12 * octave];
        // Uses 261.6255653006 and not kC4. The two differ by about 5 parts in 10^15, which is more
        // than this case's tolerance of 1e-15.
        return d < 0 ? 0.0L : 261.6255653006L * kRatios[d] * std::exp2(static_cast<long double>(octave));
    };
    const TuningCase cases[] = {
        {"Korvane table", Tuning{}, [&](int key) { return korvane.entry(key + 12); }, 0.0L},
        {"equal, A4 440", equal(440.0L), [](int key) { return twelveTet(440.0L, key); }, 1e-15L},
        {"equal, A4 432", equal(432.0L), [](int key) { return twelveTet(432.0L, key); }, 1e-15L},
        {"equal, A4 415.3", equal(415.3L), [](int key) { return twelveTet(415.3L, key); }, 1e-15L},
        {"12tet.scl", scala("12tet.scl"), [](int key) { return twelveTet(440.0L, key); }, 1e-14L},
        {"12tet.scl + a432.kbm", scala("12tet.scl", "a432.kbm"),
         [](int key) { return twelveTet(432.0L, key); }, 1e-14L},
        {"just.scl", scala("just.scl"), justC, 1e-15L},
        // Cents to five decimals: within 10^-5 cents of 2^(n/19).
        {"19edo.scl", scala("19edo.scl"), [](int key) { return kC4 * std::exp2((key - 60) / 19.0L); }, 1e-8L},
        {"major.scl + whitekeys.kbm", scala("major.scl", "whitekeys.kbm"), whiteKeys, 1e-15L},
    };
    for (const TuningCase& c : cases) {
        // A new table for each case, so no tuning can pass on entries left by the one before.
        NoteTable table;
        table.retune(tuneKeys(c.tuning));
        for (int key = 0; key <= 127; ++key) {
            // Tuned frequencies are held at 20000 Hz, so the expectation gets the same ceiling.
            const long double want = std::min(c.expected(key), 20000.0L);
            const int index = key + 12;
            // A frequency of 0 means silence only in a Scala tuning, where a mapping can leave a
            // key out. In the other kinds each key has to count as sounding, whatever its entry
            // is.
            if (want == 0 && c.tuning.kind == TuningKind::Scala) {
                EXPECT_FALSE(table.sounds(index)) << c.name << " key " << key;
                continue;
            }
            EXPECT_TRUE(table.sounds(index)) << c.name << " key " << key;
            const long double got = table.entry(index);
            // The exact branch also avoids the division below, which has no meaning for an
            // expected value of 0.
            if (c.tolerance == 0)
                EXPECT_EQ(got, want) << c.name << " key " << key;
            else
                EXPECT_LE(std::fabs(got / want - 1), c.tolerance) << c.name << " key " << key << ": " << got;
        }
    }
}

TEST(Tuning, ReferencePointsAreExact) {
    NoteTable t;
    t.retune(tuneKeys(equal(440.0L)));
    // Every A is the reference times a power of two; the tuning is rounded once per key.
    for (int key = 9; key <= 127; key += 12)
        EXPECT_EQ(t.entry(key + 12), std::ldexp(440.0, (key - 69) / 12)) << key;
    // Compared as doubles, because kC4 is written with more digits than a double holds.
    EXPECT_EQ(static_cast<double>(t.entry(60 + 12)), static_cast<double>(kC4));
    // MIDI 69 sounds at 440 Hz with the detune knobs at 0: not the table's 220.
    EXPECT_EQ(t.Note2Freq(69 + 12, 0.0f, 0.0f).Osc1NoteFreq, 440.0L);
    EXPECT_EQ(t.Note2Freq(69 + 12, 0.0f, 0.0f).Osc2NoteFreq, 440.0L);

    t.retune(tuneKeys(scala("12tet.scl", "a432.kbm")));
    EXPECT_EQ(t.entry(69 + 12), 432.0L);
    // The highest keys are held at what an oscillator reaches.
    t.retune(tuneKeys(equal(880.0L)));
    // Key 131 at A4 = 880 would be 880 x 2^(62/12), about 31600 Hz. The table goes on past MIDI's
    // last key, 127, so its top entries need the ceiling as well.
    EXPECT_EQ(t.entry(131 + 12), 20000.0L);
}

TEST(Tuning, TheKorvaneTableRetunedIsTheTableBitForBit) {
    NoteTable retuned, korvane;
    // Tunes away from the Korvane table first. Otherwise a retune that did nothing would pass,
    // since a new table holds these values already.
    retuned.retune(tuneKeys(equal(440.0L)));
    retuned.retune(tuneKeys(Tuning{}));
    for (int i = NoteTable::kFirst; i <= NoteTable::kLast; ++i) {
        // Detune values other than 0 bring the arithmetic of Note2Freq into the comparison as well
        // as the stored entries.
        const NoteFreqs a = retuned.Note2Freq(i, -5.0f, 3.3f), b = korvane.Note2Freq(i, -5.0f, 3.3f);
        // Only the 10 bytes that an 80-bit extended value occupies are compared. The bytes after
        // them are padding and may differ between equal numbers.
        EXPECT_EQ(std::memcmp(&a.Osc1NoteFreq, &b.Osc1NoteFreq, 10), 0) << i;
        EXPECT_EQ(std::memcmp(&a.Osc2NoteFreq, &b.Osc2NoteFreq, 10), 0) << i;
        EXPECT_TRUE(retuned.sounds(i));
    }
}

TEST(Tuning, KeyLabelsFollowTheTuning) {
    struct Case {
        Tuning tuning;
        int key;
        const char* label;
    };
    // Equal temperament gives note names: key 50 is 50 / 12 - 1 = octave 3, remainder 2, so D3.
    // Scala gives degree and octave: with 19 notes, key 79 is 19 keys above 60 and starts octave 5
    // as "0.5", while key 59 is the last degree of octave 3, "18.3". An unmapped key shows "--".
    const Case cases[] = {
        {Tuning{}, 60, ""},  // the sequencer keeps its own names
        {equal(440.0L), 60, "C4"},
        {equal(440.0L), 69, "A4"},
        {equal(440.0L), 50, "D3"},
        {equal(440.0L), 0, "C-1"},
        {equal(440.0L), 127, "G9"},
        {scala("19edo.scl"), 60, "0.4"},
        {scala("19edo.scl"), 79, "0.5"},
        {scala("19edo.scl"), 59, "18.3"},
        {scala("major.scl", "whitekeys.kbm"), 64, "2.4"},
        {scala("major.scl", "whitekeys.kbm"), 61, "--"},
    };
    for (const Case& c : cases) EXPECT_EQ(keyLabel(c.tuning, c.key), c.label) << c.key;
}

TEST(ScalaReader, ReadsPitchesInCentsAndRatios) {
    ScalaScale s;
    // Both line endings, comment lines, leading blanks and text after a number have to be
    // accepted. A decimal point is what makes a pitch cents: ".5" is half a cent, while "2"
    // without a point is the ratio 2/1.
    ASSERT_EQ(readScalaScale("! a comment\r\n"
                             "Mixed forms\r\n"
                             "  5 notes, the count's own comment\n"
                             "!\n"
                             "100.0 cents of text after the pitch\n"
                             "\t-50.5\n"
                             "3/2\n"
                             ".5\n"
                             "2\n"
                             "lines after the last pitch are not read\n",
                             s),
              "");
    EXPECT_EQ(s.description, "Mixed forms");
    ASSERT_EQ(s.ratios.size(), 5u);
    EXPECT_NEAR(static_cast<double>(s.ratios[0]), std::exp2(1.0 / 12), 1e-15);
    EXPECT_NEAR(static_cast<double>(s.ratios[1]), std::exp2(-50.5 / 1200), 1e-15);
    // Ratios that binary numbers can represent are compared exactly. Cents pass through a power of
    // two, so they are allowed a small error.
    EXPECT_EQ(s.ratios[2], 1.5L);
    EXPECT_NEAR(static_cast<double>(s.ratios[3]), std::exp2(0.5 / 1200), 1e-15);
    EXPECT_EQ(s.ratios[4], 2.0L);
    // An empty description is one.
    ASSERT_EQ(readScalaScale("\n1\n2/1\n", s), "");
    EXPECT_EQ(s.description, "");
}

TEST(ScalaReader, RejectsWhatTheFormatDoesNotAllowAndSaysWhere) {
    struct Case {
        std::string text;
        const char* problem;
    };
    const Case cases[] = {
        {"", "the description line is missing"},
        {"! only comments\n", "the description line is missing"},
        {"name\n", "the number of notes is missing"},
        {"name\nmany\n", "line 2: not a number of notes"},
        {"name\n0\n", "line 2: the number of notes must be 1 to 4096"},
        {"name\n4097\n", "line 2: the number of notes must be 1 to 4096"},
        {"name\n9999999999\n", "line 2: not a number of notes"},
        {"name\n3\n3/2\n", "the scale has 3 notes but only 1 are given"},
        {"name\n1\n0/1\n", "line 3: a ratio must be above 0: 0/1"},
        {"name\n1\n3/0\n", "line 3: a ratio must be above 0: 3/0"},
        {"name\n1\n-3/2\n", "line 3: not a ratio: -3/2"},
        {"name\n1\n3/2/1\n", "line 3: not a ratio: 3/2/1"},
        {"name\n1\n1234567890123456789/2\n", "line 3: not a ratio"},
        {"name\n1\n1e5.0\n", "line 3: not a pitch in cents: 1e5.0"},
        {"name\n1\n.\n", "line 3: not a pitch in cents: ."},
        {"name\n1\n100001.0\n", "line 3: a pitch beyond 100000 cents"},
        {"name\n1\n\n", "line 3: a pitch is missing"},
        {std::string("name\n1\n") + std::string((1 << 20), '!'), "the file is longer than 1 MiB"},
    };
    for (const Case& c : cases) {
        ScalaScale s;
        // A marker that a failed read must leave in place: the result is written only after the
        // whole text has been accepted.
        s.description = "untouched";
        const std::string problem = readScalaScale(c.text, s);
        // rfind from position 0 can match only at the start, so the expected text is a prefix and
        // the message may go on. The failure output shows 40 characters at most, because one case
        // is over a megabyte long.
        EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem << " for: " << c.text.substr(0, 40);
        EXPECT_EQ(s.description, "untouched");
    }
}

TEST(ScalaReader, KeyboardMappings) {
    KeyboardMapping m;
    // In order: size 4, first key 10, last key 100, middle key 62, reference key 69 at 440.5 Hz,
    // octave degree 3, then the entries. Only three of the four are given; "x" and the missing
    // fourth both become kUnmapped.
    ASSERT_EQ(readKeyboardMapping(
                  "! short map: entries left out are silent\n4\n10\n100\n62\n69\n440.5\n3\n0\nx\n2\n", m),
              "");
    EXPECT_EQ(m.size, 4);
    EXPECT_EQ(m.first, 10);
    EXPECT_EQ(m.last, 100);
    EXPECT_EQ(m.middle, 62);
    EXPECT_EQ(m.reference, 69);
    EXPECT_EQ(m.frequency, 440.5L);
    EXPECT_EQ(m.octaveDegree, 3);
    EXPECT_EQ(m.map, (std::vector<int>{0, KeyboardMapping::kUnmapped, 2, KeyboardMapping::kUnmapped}));

    struct Case {
        const char* text;
        const char* problem;
    };
    const Case cases[] = {
        {"", "the map size is missing"},
        {"4097\n", "line 1: the map size must be 0 to 4096"},
        {"0\n0\n132\n", "line 3: the last key must be 0 to 131"},
        {"0\n50\n40\n60\n69\n440\n0\n", "the first key is above the last"},
        {"0\n0\n127\n60\n69\n", "the reference frequency is missing"},
        {"0\n0\n127\n60\n69\n0\n0\n", "line 6: the reference frequency must be"},
        {"0\n0\n127\n60\n69\n-440\n0\n", "line 6: the reference frequency must be"},
        {"0\n0\n127\n60\n69\nfast\n0\n", "line 6: the reference frequency must be"},
        {"0\n0\n127\n60\n69\n440\n", "the octave degree is missing"},
        {"2\n0\n127\n60\n69\n440\n12\n0\ny\n", "line 9: a map entry must be"},
        {"2\n0\n127\n60\n69\n440\n12\n-1\n", "line 8: a map entry must be"},
    };
    for (const Case& c : cases) {
        KeyboardMapping k;
        const std::string problem = readKeyboardMapping(c.text, k);
        EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem << " for: " << c.text;
    }
}

TEST(ScalaReader, FilesThatCannotBeUsedLeaveTheTuningAsItWas) {
    // Starts from a tuning other than the default, so a failed load that resets it shows as
    // clearly as one that replaces it.
    Tuning t = equal(432.0L);
    EXPECT_EQ(t.loadScala("/nonexistent/x.scl", ""), "cannot open /nonexistent/x.scl");
    EXPECT_EQ(t.loadScala(kScales, ""), kScales + " is not a regular file");
    // A device that can be opened but never ends. The kind of file has to be checked before
    // reading, or the load would not return.
    EXPECT_EQ(t.loadScala("/dev/zero", ""), "/dev/zero is not a regular file");
    EXPECT_EQ(t.loadScala(kScales + "/a432.kbm", "")
                  .rfind(kScales + "/a432.kbm: line 5: the number of notes must be", 0),
              0u);
    // The scale is valid here and only the mapping is not. Kind must still be Equal afterwards, so
    // a load may not switch to the scale before both files have been accepted.
    EXPECT_EQ(t.loadScala(kScales + "/just.scl", kScales + "/just.scl")
                  .rfind(kScales + "/just.scl: line 3: the map size must be", 0),
              0u);
    EXPECT_EQ(t.kind, TuningKind::Equal);
    EXPECT_EQ(t.a4, 432.0L);
}

TEST(ScalaReader, PeriodsFarFromAnOctaveStayInRange) {
    // A period of 1/1 plays one pitch everywhere; a huge one is held at 20000 Hz; a tiny one
    // goes towards 0 (the note table plays those at 5 Hz, as its empty entries).
    for (const char* period : {"1/1", "1000000/1", "1/1000000", "99999.0", "-99999.0"}) {
        // The scale is read from text straight into the tuning, without loadScala, so the kind has
        // to be set by hand.
        Tuning t;
        t.kind = TuningKind::Scala;
        ASSERT_EQ(readScalaScale(std::string("x\n1\n") + period + "\n", t.scale), "");
        const TunedKeys keys = tuneKeys(t);
        // One note to the scale puts each key a whole period from the next. With 1000000/1, key
        // 131 is 71 periods above key 60, a factor of 10^426, which no double can hold; the limit
        // must therefore be applied before the value is stored as one.
        for (const double hz : keys.hz) {
            EXPECT_TRUE(std::isfinite(hz)) << period;
            EXPECT_GE(hz, 0.0) << period;
            EXPECT_LE(hz, 20000.0) << period;
        }
    }
}
