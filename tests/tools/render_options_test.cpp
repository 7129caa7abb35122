/*
 * Feeds command lines to parseRenderOptions and text to parseEvents, then compares the outcome
 * with exact values or messages. Both report failure as text and success as an empty string, so a
 * test checks that string before it reads the fields. Command lines go through parse, which puts
 * the program name in front as a real argv has it. Tables of cases build a new RenderOptions for
 * each row, because an option already set would count as given twice.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "tools/EventsFile.h"
#include "tools/RenderOptions.h"

using namespace korvane;

namespace {

// Takes args by value, so the inserted program name stays out of the caller's table and a row can
// still print its own first argument. {"--help"} arrives as argc 2. Unlike main()'s argv, the
// array has no null pointer after its last entry, so the parser has to stop at argc.
std::string parse(std::vector<const char*> args, RenderOptions& opt) {
    args.insert(args.begin(), "korvane-render");
    return parseRenderOptions(static_cast<int>(args.size()), args.data(), opt);
}

}  // namespace

TEST(RenderOptions, FullCommandLine) {
    RenderOptions o;
    EXPECT_EQ(parse({"--state", "a.kvb", "--patch", "b.kvp", "--seq", "c.kvs", "--external", "--events",
                     "e.txt", "--samples", "1000", "--out", "o.wav"},
                    o),
              "");
    EXPECT_EQ(*o.state, "a.kvb");
    EXPECT_EQ(*o.patch, "b.kvp");
    EXPECT_EQ(*o.seq, "c.kvs");
    EXPECT_EQ(*o.events, "e.txt");
    // A flag without a value: the "--events" that follows it is still read as an option, as the
    // check on o.events shows.
    EXPECT_TRUE(o.external);
    EXPECT_EQ(o.samples, 1000);
    EXPECT_EQ(o.out, "o.wav");
}

TEST(RenderOptions, AMidiFileGivesTheLengthWhenNoneIsGiven) {
    RenderOptions o;
    EXPECT_EQ(parse({"--midi", "song.mid", "--learn", "Korvane3.INI", "--out", "o.wav"}, o), "");
    EXPECT_EQ(*o.midi, "song.mid");
    EXPECT_EQ(*o.learn, "Korvane3.INI");
    // -1 means that no length was given. --midi makes that acceptable; 0 could not serve as the
    // mark, since zero seconds is a valid length.
    EXPECT_EQ(o.samples, -1);
    RenderOptions given;
    EXPECT_EQ(parse({"--midi", "song.mid", "--seconds", "1", "--out", "o.wav"}, given), "");
    // An explicit length still counts beside --midi: 1 second times 44100 samples.
    EXPECT_EQ(given.samples, 44100);
}

TEST(RenderOptions, SecondsBecomeRoundedSamples) {
    // At 44100 samples a second, 0.0001 s is 4.41 samples and becomes 4, and 0.00003 s is 1.323
    // and becomes 1. Rounding up would give 5 and 2.
    struct Case {
        const char* seconds;
        int64_t samples;
    } cases[] = {{"10", 441000}, {"0.5", 22050}, {"0", 0}, {"0.0001", 4}, {"0.00003", 1}};
    for (const auto& c : cases) {
        RenderOptions o;
        EXPECT_EQ(parse({"--seconds", c.seconds, "--out", "x.wav"}, o), "") << c.seconds;
        EXPECT_EQ(o.samples, c.samples) << c.seconds;
    }
}

TEST(RenderOptions, ErrorsNameTheProblem) {
    // Rows with one bad argument and no --out show that a bad argument is reported before anything
    // missing. 3000000000 is above 2147483647, so the count must be read in more than 32 bits to
    // get the "too long" message instead of a wrapped number. --learn alone does not excuse a
    // missing length as --midi does, and --repair refuses company whether it comes first or last.
    struct Case {
        std::vector<const char*> args;
        const char* error;
    } cases[] = {
        {{"--out", "x.wav"}, "missing --samples N or --seconds S"},
        {{"--samples", "10"}, "missing --out FILE.wav"},
        {{"--samples", "-5", "--out", "x.wav"}, "bad number for --samples: -5"},
        {{"--samples", "1e3", "--out", "x.wav"}, "bad number for --samples: 1e3"},
        {{"--seconds", "abc", "--out", "x.wav"}, "bad number for --seconds: abc"},
        {{"--samples", "1", "--seconds", "1", "--out", "x.wav"}, "give one of --samples and --seconds, once"},
        {{"--samples", "3000000000", "--out", "x.wav"},
         "too long for one WAV file: at most 2000000000 samples"},
        {{"--frobnicate"}, "unknown argument: --frobnicate"},
        // What the user typed is echoed, but never a control character of it (a terminal would obey it).
        {{"--fr\x1b[2Job"}, "unknown argument: --fr\\x1B[2Job"},
        {{"--tuning", "bent\n"}, "--tuning takes table or equal, not bent\\x0A"},
        {{"--samples", "1", "--out"}, "--out needs a file name"},
        {{"--patch", "a", "--patch", "b", "--samples", "1", "--out", "x"}, "--patch given twice"},
        {{"--midi", "a.mid", "--midi", "b.mid", "--out", "x"}, "--midi given twice"},
        {{"--learn", "a.INI", "--out", "x"}, "missing --samples N or --seconds S"},
        {{"--out", "x", "--midi"}, "--midi needs a file name"},
        {{"--repair"}, "--repair needs a file name"},
        {{"--repair", ""}, "--repair needs a file name"},
        {{"--repair", "a.wav", "--repair", "b.wav"}, "--repair given twice"},
        {{"--repair", "a.wav", "--out", "b.wav"}, "--repair takes the file name alone"},
        {{"--samples", "1", "--repair", "a.wav"}, "--repair takes the file name alone"},
    };
    for (auto& c : cases) {
        RenderOptions o;
        EXPECT_EQ(parse(c.args, o), c.error);
    }
    // --help and --repair are complete by themselves: neither asks for a length or an --out file.
    RenderOptions o;
    EXPECT_EQ(parse({"--help"}, o), "");
    EXPECT_TRUE(o.help);
    RenderOptions r;
    EXPECT_EQ(parse({"--repair", "take.wav"}, r), "");
    EXPECT_EQ(*r.repair, "take.wav");
}

TEST(EventsFile, ParsesEveryKindInFileOrder) {
    // The sample positions run 22050, 100, 0, 5, 7, 9 on purpose: the parser has to keep file
    // order, not sort by time. One line ends in \r\n, and lines holding only white space, \v and
    // \f included, count as blank.
    std::istringstream in(
        "# a comment\n"
        "22050 90 3C 64\n"
        "\n"
        "100 knob 19 500\r\n"
        "0 switch 17\n"
        "5 select 8 5\n"
        "7 phrase 16\n"
        "9 knob 3 -50\n"
        "\v \f\n"
        " \v# a comment after other white space\n");
    const auto r = parseEvents(in);
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.events.size(), 6u);
    const auto& m = r.events[0];
    EXPECT_EQ(m.kind, RenderEvent::kMidi);
    EXPECT_EQ(m.sample, 22050);
    // The three fields of a MIDI line are hexadecimal without a prefix, so "3C" is 60. Sample
    // positions and the numbers after a word such as knob are decimal.
    EXPECT_EQ(m.a, 0x90);
    EXPECT_EQ(m.b, 0x3C);
    EXPECT_EQ(m.c, 0x64);
    EXPECT_EQ(m.line, 2);
    EXPECT_EQ(r.events[1].kind, RenderEvent::kKnob);
    // For a knob, a holds its number and b the value; the last event shows that a negative value
    // is kept.
    EXPECT_EQ(r.events[1].a, 19);
    EXPECT_EQ(r.events[1].b, 500);
    EXPECT_EQ(r.events[2].kind, RenderEvent::kSwitch);
    EXPECT_EQ(r.events[3].kind, RenderEvent::kSelect);
    EXPECT_EQ(r.events[3].b, 5);
    EXPECT_EQ(r.events[4].kind, RenderEvent::kPhrase);
    EXPECT_EQ(r.events[5].b, -50);
}

// Several rows sit just past a limit: select 8 takes 5 in the test above but not 6 here, and
// phrase takes 16 but neither 0 nor 17. "0x9" fails because the bytes carry no prefix.
TEST(EventsFile, MalformedLineNamesItsNumber) {
    const char* bad[] = {
        "x 90 3C 64",  "10 90 3C",     "10 90 3C 1FF",  "10 0x9 3C 64",  "10 knob 43 1",
        "10 knob 1",   "10 switch 3",  "10 select 7 0", "10 select 8 6", "10 select 1 12",
        "10 phrase 0", "10 phrase 17", "-1 90 3C 64",   "10 knob 1 1.5", "10 play",
    };
    for (const char* line : bad) {
        // The comment and the valid knob event put the bad line third.
        std::istringstream in(std::string("# header\n0 knob 1 0\n") + line + "\n");
        const auto r = parseEvents(in);
        EXPECT_EQ(r.error.rfind("line 3: ", 0), 0u) << line << " -> " << r.error;
        EXPECT_TRUE(r.events.empty());
    }
}

TEST(RenderOptions, PlayingAndTuningChoices) {
    RenderOptions d;
    ASSERT_EQ(parse({"--seconds", "1", "--out", "x.wav"}, d), "");
    // The defaults are the desktop program's: the Korvane table, channel 1, no bend, no velocity.
    EXPECT_EQ(d.tuning, TuningKind::Table);
    EXPECT_EQ(d.playing.channel, 1);
    EXPECT_EQ(d.playing.bendRange, 0);
    EXPECT_EQ(d.playing.velocityVolume, 0);
    EXPECT_EQ(d.playing.velocityFilter, 0);

    RenderOptions o;
    ASSERT_EQ(
        parse({"--tuning", "equal", "--a4", "415.5", "--channel", "OMNI", "--bend-range", "24",
               "--velocity-volume", "100", "--velocity-filter", "0", "--seconds", "1", "--out", "x.wav"},
              o),
        "");
    EXPECT_EQ(o.tuning, TuningKind::Equal);
    // 415.5 has an exact binary form, so plain equality holds here.
    EXPECT_EQ(o.a4, 415.5L);
    // The word is matched whatever its case: the messages write "omni", the argument was "OMNI".
    EXPECT_EQ(o.playing.channel, PlayingOptions::kOmni);
    EXPECT_EQ(o.playing.bendRange, 24);
    EXPECT_EQ(o.playing.velocityVolume, 100);
    RenderOptions s;
    ASSERT_EQ(
        parse({"--scala", "a.scl", "--kbm", "b.kbm", "--channel", "16", "--seconds", "1", "--out", "x"}, s),
        "");
    EXPECT_EQ(s.tuning, TuningKind::Scala);
    EXPECT_EQ(*s.scala, "a.scl");
    EXPECT_EQ(*s.kbm, "b.kbm");
    EXPECT_EQ(s.playing.channel, 16);
    // --a4 is accepted with --scala as long as no --kbm is given; the table below holds the
    // refused pairings.
    RenderOptions a;
    EXPECT_EQ(parse({"--scala", "a.scl", "--a4", "432", "--seconds", "1", "--out", "x"}, a), "");

    // "4e2" would be 400, inside the range, but the exponent form is refused. "nan" needs care
    // because each comparison with it is false, so a test for "below 220 or above 880" alone would
    // let it through. The twenty nines do not fit in 64 bits and must still end in the range
    // message. "-1" after --bend-range is taken as its value, not as another option.
    struct Case {
        std::vector<const char*> args;
        const char* error;
    } cases[] = {
        {{"--tuning", "just"}, "--tuning takes table or equal, not just"},
        {{"--tuning"}, "--tuning needs table or equal"},
        {{"--tuning", "equal", "--tuning", "table"}, "--tuning given twice"},
        {{"--tuning", "equal", "--a4", "219.99"}, "--a4 takes hertz from 220 to 880, not 219.99"},
        {{"--tuning", "equal", "--a4", "880.01"}, "--a4 takes hertz from 220 to 880, not 880.01"},
        {{"--tuning", "equal", "--a4", "4e2"}, "--a4 takes hertz from 220 to 880, not 4e2"},
        {{"--tuning", "equal", "--a4", "nan"}, "--a4 takes hertz from 220 to 880, not nan"},
        {{"--a4", "432", "--samples", "1", "--out", "x"},
         "--a4 tunes --tuning equal, or --scala without --kbm"},
        {{"--scala", "a.scl", "--kbm", "b.kbm", "--a4", "432", "--samples", "1", "--out", "x"},
         "--a4 tunes --tuning equal, or --scala without --kbm"},
        {{"--tuning", "equal", "--scala", "a.scl", "--samples", "1", "--out", "x"},
         "give one of --tuning and --scala"},
        {{"--kbm", "b.kbm", "--samples", "1", "--out", "x"}, "--kbm needs --scala"},
        {{"--scala", ""}, "--scala needs a file name"},
        {{"--scala", "a", "--scala", "b"}, "--scala given twice"},
        {{"--channel", "0"}, "--channel takes 1..16 or omni, not 0"},
        {{"--channel", "17"}, "--channel takes 1..16 or omni, not 17"},
        {{"--channel", "01x"}, "--channel takes 1..16 or omni, not 01x"},
        {{"--channel"}, "--channel needs 1..16 or omni"},
        {{"--bend-range", "25"}, "--bend-range takes a whole number from 0 to 24, not 25"},
        {{"--bend-range", "-1"}, "--bend-range takes a whole number from 0 to 24, not -1"},
        {{"--bend-range", "2", "--bend-range", "2"}, "--bend-range given twice"},
        {{"--velocity-volume", "101"}, "--velocity-volume takes a whole number from 0 to 100, not 101"},
        {{"--velocity-filter", "99999999999999999999"},
         "--velocity-filter takes a whole number from 0 to 100, not 99999999999999999999"},
        {{"--velocity-filter"}, "--velocity-filter needs a number"},
    };
    for (auto& c : cases) {
        RenderOptions r;
        EXPECT_EQ(parse(c.args, r), c.error) << c.args[0];
    }
}
