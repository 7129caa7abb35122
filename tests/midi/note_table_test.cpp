#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "midi/NoteTable.h"

using namespace korvane;

namespace {

// Expected values are double literals on purpose: every table value is a double exactly.
struct Entry {
    int index;
    double hz;
};

}  // namespace

TEST(NoteTable, EntriesAreTheScaleOverEightOctaves) {
    const NoteTable t;
    const Entry cases[] = {
        {36, 16.4282726625097},  {81, 220.0},   {84, 262.8523626001552},   {93, 440.0},
        {95, 493.6300587998703}, {129, 3520.0}, {131, 3949.0404703989625},
    };
    for (const Entry& c : cases)
        EXPECT_EQ(t.entry(c.index), static_cast<extended>(c.hz)) << "index " << c.index;

    for (int i = 36; i <= 131; ++i) {
        const extended e = t.entry(i);
        // Each value is a double (at most 40 significant bits), not the nearest extended to its digits.
        EXPECT_EQ(static_cast<extended>(static_cast<double>(e)), e) << "index " << i;
        if (i + 12 <= 131) {
            EXPECT_EQ(t.entry(i + 12), 2 * e) << "index " << i;
        }
    }
    for (int i = 12; i <= 35; ++i) EXPECT_EQ(t.entry(i), 0.0L) << "index " << i;
    for (int i = 132; i <= 143; ++i) EXPECT_EQ(t.entry(i), 0.0L) << "index " << i;
}

TEST(NoteTable, Note2FreqAddsDetuneAndHoldsFiveHertz) {
    const NoteTable t;
    struct Case {
        int index;
        float32 detune1, detune2;
        double osc1, osc2;
    } cases[] = {
        {69 + 12, 0.0f, 0.0f, 220.0, 220.0},
        {36, -5.0f, 5.0f, 11.428272662509698, 21.4282726625097},
        {12, 0.0f, 0.0f, 5.0, 5.0},  // empty entries sound at 5 Hz ...
        {139, 5.0f, 3.0f, 5.0, 5.0},
        {20, 4.5f, 5.0f, 5.0, 5.0},  // ... or at the detune once that is 5 Hz or more
        {11, 0.0f, 0.0f, 5.0, 5.0},  // outside the table: an empty entry
        {144, 0.0f, 0.0f, 5.0, 5.0},
    };
    for (const Case& c : cases) {
        const NoteFreqs f = t.Note2Freq(c.index, c.detune1, c.detune2);
        EXPECT_EQ(f.Osc1NoteFreq, static_cast<extended>(c.osc1)) << "index " << c.index;
        EXPECT_EQ(f.Osc2NoteFreq, static_cast<extended>(c.osc2)) << "index " << c.index;
    }
    // A detune of 0.1 Hz is added as the float it is stored as.
    EXPECT_EQ(t.Note2Freq(93, 0.1f, -0.1f).Osc1NoteFreq, 440.0L + static_cast<extended>(0.1f));
    const float32 nan = std::numeric_limits<float32>::quiet_NaN();
    EXPECT_EQ(t.Note2Freq(93, nan, 0.0f).Osc1NoteFreq, 5.0L);
}
