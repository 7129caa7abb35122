// The sequencer's steps edited through the plugin's event input, as its window edits them, and
// the current phrase as the plugin reports it on its notify port.
#include <gtest/gtest.h>

#include "files/SeqRecord.h"
#include "tests/plugin/PluginRig.h"

using namespace korvane;
using namespace korvane::test;

namespace {

// Adjacent string literals are joined at compile time, so the argument must itself be a literal; a
// const char* variable will not compile here.
#define FIELD(name) "urn:korvane:lv2:instrument#" name

// Steps count from 1, and the edits that concern a whole phrase pass 0. Nothing is checked here,
// so out-of-range values reach the plugin exactly as a test gives them.
HostEvent edit(const char* field, int32_t step, int32_t value) {
    HostEvent e;
    e.kind = HostEvent::kEdit;
    e.property = field;
    e.step = step;
    e.value = value;
    return e;
}

// Both instances of a comparison must get the same controls, or their audio could differ for a
// reason other than the steps.
void playing(Lv2Instance& in) {
    in.control("follow_host") = 0.0f;
    in.control("tuning") = 1.0f;
    in.control("seq_play") = 1.0f;
}

// The sequence every phrase starts with.
SeqRecord startSequence() {
    // SeqStretch and PhraseReverse are not set below, so they keep what SeqRecord's own
    // construction gives them.
    SeqRecord r;
    for (int p = 0; p < kPhrases; ++p) {
        for (int s = 0; s < kSteps; ++s) {
            r.SeqNote[p][s] = 13;
            r.SeqSpare1[p][s] = 1;
            r.SeqSpare2[p][s] = 25;
            r.SeqOctave[p][s] = 3;
            r.SeqPlay[p][s] = 1;
        }
        r.PhraseSteps[p] = 16;
        // Half of 32768, the highest gate an edit can set.
        r.PhraseGate[p] = 16384;
        r.PhraseForward[p] = 1;
    }
    r.SeqTempo = 120;
    return r;
}

TEST(PluginSteps, StepsEditedPlayAsTheSameSequenceLoadedFromAFileAndAreKeptInTheState) {
    // Every field the window edits, in phrase 1.
    const std::vector<HostEvent> edits = {
        edit(FIELD("stepNote"), 1, 20),      edit(FIELD("stepNote"), 6, 37),    edit(FIELD("stepOctave"), 2, 5),
        edit(FIELD("stepOctave"), 7, 1),     edit(FIELD("stepPlay"), 3, 0),     edit(FIELD("stepStretch"), 4, 1),
        edit(FIELD("phraseSteps"), 0, 7),    edit(FIELD("phraseGate"), 0, 30000), edit(FIELD("phraseDirection"), 0, 2),
    };
    // The same edits written straight into the record. Its arrays count from 0 while the edits
    // count from 1, so stepNote at step 6 of phrase 1 is SeqNote[0][5].
    SeqRecord r = startSequence();
    r.SeqNote[0][0] = 20;
    r.SeqNote[0][5] = 37;
    r.SeqOctave[0][1] = 5;
    r.SeqOctave[0][6] = 1;
    r.SeqPlay[0][2] = 0;
    r.SeqStretch[0][3] = 1;
    r.PhraseSteps[0] = 7;
    r.PhraseGate[0] = 30000;
    // The record holds the direction as separate flags: direction 2 is Reverse set and Forward
    // cleared. Forward has to be cleared because startSequence sets it.
    r.PhraseForward[0] = 0;
    r.PhraseReverse[0] = 1;
    korvane::testing::TempDir tmp;
    const SeqRecord::Bytes bytes = r.bytes();
    korvane::testing::writeAll(tmp.path("s.kvs"), {bytes.begin(), bytes.end()});

    Lv2Instance loaded, edited;
    playing(loaded);
    playing(edited);
    HostEvent load;
    load.kind = HostEvent::kLoad;
    load.property = FIELD("loadSequence");
    load.path = tmp.path("s.kvs");
    // A run of zero samples delivers the events without rendering, so both instances have their
    // sequence in place before the first compared sample.
    loaded.run(0, {load});
    edited.run(0, edits);
    // At 5512 samples a step, a pass of 7 steps is 38584 samples, so 132300 samples reach into the
    // fourth pass and the shortened length is heard. The two renders use different block patterns,
    // so the match must not depend on how the audio is divided.
    const auto want = runPlugin(loaded, 3 * 44100, releasedStart(), randomBlocks(3));
    const auto got = runPlugin(edited, 3 * 44100, releasedStart(), randomBlocks(4));
    EXPECT_EQ(firstDifference(got, want), -1);
    // Two silent outputs would also be equal; this makes sure that something sounded.
    EXPECT_NE(std::count_if(got.begin(), got.end(), [](float v) { return v != 0.0f; }), 0);

    // The report shows the edits (and the playing step's phrase, which is still 1).
    ASSERT_FALSE(edited.phraseViews().empty());
    const PhraseView v = edited.phraseViews().back();
    EXPECT_EQ(v.phrase, 1);
    EXPECT_EQ(v.note[0], 20);
    EXPECT_EQ(v.note[5], 37);
    EXPECT_EQ(v.octave[1], 5);
    EXPECT_EQ(v.octave[6], 1);
    EXPECT_FALSE(v.play[2]);
    EXPECT_TRUE(v.stretch[3]);
    EXPECT_EQ(v.steps, 7);
    EXPECT_EQ(v.gate, 30000);
    EXPECT_EQ(v.direction, 2);  // Reverse, in the tick's order
    EXPECT_TRUE(v.playing);

    // A session saved after the edits reopens with them.
    LilvState* saved = edited.saveState();
    Lv2Instance reopened;
    reopened.restoreState(saved);
    // The caller owns the saved state and frees it once it has been restored.
    lilv_state_free(saved);
    reopened.run(64);
    ASSERT_FALSE(reopened.phraseViews().empty());
    EXPECT_EQ(reopened.phraseViews().back(), v);
}

TEST(PluginSteps, EditsAreHeldToTheControlsRangesAndStrayOnesChangeNothing) {
    // The member pointer reaches only the plain int32_t fields of the view; note and octave are
    // arrays, so they are checked separately after the loop.
    struct Case {
        HostEvent edit;
        int32_t PhraseView::*field;  // or the step's note / octave below
        int32_t want;
    };
    // Three rules are covered. Length and gate go to the nearest end of 1..16 and 1..32768; a
    // direction outside 0..3 reads 0, so 4 does not become 3; a phrase number out of range leaves
    // phrase 1 current.
    const std::vector<Case> cases = {
        {edit(FIELD("phraseSteps"), 0, 0), &PhraseView::steps, 1},
        {edit(FIELD("phraseSteps"), 0, 99), &PhraseView::steps, 16},
        {edit(FIELD("phraseGate"), 0, 0), &PhraseView::gate, 1},
        {edit(FIELD("phraseGate"), 0, 40000), &PhraseView::gate, 32768},
        {edit(FIELD("phraseDirection"), 0, 4), &PhraseView::direction, 0},
        {edit(FIELD("phraseDirection"), 0, -1), &PhraseView::direction, 0},
        {edit(FIELD("phraseDirection"), 0, 3), &PhraseView::direction, 3},
        {edit(FIELD("currentPhrase"), 0, 17), &PhraseView::phrase, 1},
        {edit(FIELD("currentPhrase"), 0, 0), &PhraseView::phrase, 1},
    };
    for (const Case& c : cases) {
        // A new instance for each case, so no result can come from an earlier edit.
        Lv2Instance in;
        in.run(64, {c.edit});
        ASSERT_FALSE(in.phraseViews().empty());
        EXPECT_EQ(in.phraseViews().back().*c.field, c.want) << c.edit.property << " " << c.edit.value;
    }
    // A step's note and octave: held; steps outside 1..16 and unknown fields: nothing at all.
    Lv2Instance in;
    // Notes are held to 1..37 and octaves to 1..5: 99 becomes 37, -5 becomes 1, octave 9 becomes 5
    // and octave 0 becomes 1.
    in.run(64, {edit(FIELD("stepNote"), 1, 99), edit(FIELD("stepNote"), 2, -5), edit(FIELD("stepOctave"), 3, 9),
                edit(FIELD("stepOctave"), 4, 0), edit(FIELD("stepNote"), 0, 30), edit(FIELD("stepNote"), 17, 30),
                edit(FIELD("stepOctave"), -3, 2), edit(FIELD("nothing"), 5, 30)});
    const PhraseView v = in.phraseViews().back();
    EXPECT_EQ(v.note[0], 37);
    EXPECT_EQ(v.note[1], 1);
    EXPECT_EQ(v.octave[2], 5);
    EXPECT_EQ(v.octave[3], 1);
    // With the four held values put back to their starting 13 and 3, the view must equal a fresh
    // instance's; a trace left by any of the stray edits would break the match.
    PhraseView untouched = v;
    untouched.note[0] = untouched.note[1] = 13;
    untouched.octave[2] = untouched.octave[3] = 3;
    Lv2Instance fresh;
    fresh.run(64);
    EXPECT_EQ(fresh.phraseViews().back(), untouched);
}

TEST(PluginSteps, APhraseChosenStoppedIsShownAtOnceAndPlayingIsQueuedToTheEndOfThePass) {
    Lv2Instance in;
    in.control("follow_host") = 0.0f;
    // Events of one run take effect in order, so the phrase must be chosen before the note is
    // edited.
    in.run(64, {edit(FIELD("currentPhrase"), 0, 3), edit(FIELD("stepNote"), 1, 30)});
    PhraseView v = in.phraseViews().back();
    EXPECT_EQ(v.phrase, 3);
    EXPECT_EQ(v.note[0], 30);  // the edit went to phrase 3
    in.run(64, {edit(FIELD("currentPhrase"), 0, 1)});
    // Phrase 1 still has its starting note, so the edit did not reach it.
    EXPECT_EQ(in.phraseViews().back().note[0], 13);
    in.run(64, {edit(FIELD("currentPhrase"), 0, 3)});

    // Playing at tempo 120, a pass of 16 steps is 16 x 5512 samples.
    in.control("seq_play") = 1.0f;
    in.run(64, {edit(FIELD("currentPhrase"), 0, 5)});
    v = in.phraseViews().back();
    EXPECT_EQ(v.phrase, 3);
    EXPECT_EQ(v.next, 5);
    EXPECT_TRUE(v.playing);
    // 64 samples have already played, so this render ends 64 samples beyond the pass of 88192,
    // just after the queued phrase takes over.
    runPlugin(in, 16 * 5512, {}, fixedBlocks(512));
    EXPECT_EQ(in.phraseViews().back().phrase, 5);
}

TEST(PluginSteps, PasteGivesTheCopiedStepsAndLeavesThePhrasesLengthGateAndDirection) {
    Lv2Instance in;
    // Paste before any Copy: the zero-filled clipboard, shown as notes and octaves at 1.
    in.run(64, {edit(FIELD("pastePhrase"), 0, 0)});
    PhraseView v = in.phraseViews().back();
    EXPECT_EQ(v.note[0], 1);
    EXPECT_EQ(v.octave[15], 1);
    EXPECT_FALSE(v.play[7]);

    // The order matters: Copy comes after the four step edits in phrase 2, and phrase 4 gets its
    // own length, gate and direction before Paste, so a paste that overwrote them would show.
    in.run(64, {edit(FIELD("currentPhrase"), 0, 2), edit(FIELD("stepNote"), 3, 30), edit(FIELD("stepOctave"), 4, 5),
                edit(FIELD("stepPlay"), 5, 0), edit(FIELD("stepStretch"), 6, 1), edit(FIELD("copyPhrase"), 0, 0),
                edit(FIELD("currentPhrase"), 0, 4), edit(FIELD("phraseSteps"), 0, 9),
                edit(FIELD("phraseGate"), 0, 777), edit(FIELD("phraseDirection"), 0, 3),
                edit(FIELD("pastePhrase"), 0, 0)});
    v = in.phraseViews().back();
    EXPECT_EQ(v.phrase, 4);
    EXPECT_EQ(v.note[2], 30);
    EXPECT_EQ(v.octave[3], 5);
    EXPECT_FALSE(v.play[4]);
    EXPECT_TRUE(v.play[5]);
    EXPECT_TRUE(v.stretch[5]);
    EXPECT_EQ(v.note[0], 13);
    EXPECT_EQ(v.steps, 9);
    EXPECT_EQ(v.gate, 777);
    EXPECT_EQ(v.direction, 3);
    // The clipboard keeps what it holds: pasted into a second phrase as well.
    in.run(64, {edit(FIELD("currentPhrase"), 0, 5), edit(FIELD("pastePhrase"), 0, 0)});
    EXPECT_EQ(in.phraseViews().back().note[2], 30);
}

TEST(PluginSteps, ThePhraseIsReportedOnceForEachChangeAndAgainWhenAsked) {
    Lv2Instance in;
    in.run(64);
    // The first run reports the phrase without being asked.
    ASSERT_EQ(in.phraseViews().size(), 1u);
    // The views add up over the instance's runs, so an unchanged count means these ten runs
    // reported nothing.
    for (int i = 0; i < 10; ++i) in.run(64);
    EXPECT_EQ(in.phraseViews().size(), 1u);
    HostEvent get;
    get.kind = HostEvent::kGet;
    in.run(64, {get});
    EXPECT_EQ(in.phraseViews().size(), 2u);
    in.run(64, {edit(FIELD("stepPlay"), 9, 0)});
    ASSERT_EQ(in.phraseViews().size(), 3u);
    EXPECT_FALSE(in.phraseViews().back().play[8]);
    // An edit that changes nothing tells nothing new.
    in.run(64, {edit(FIELD("stepPlay"), 9, 0)});
    EXPECT_EQ(in.phraseViews().size(), 3u);
}

}  // namespace
