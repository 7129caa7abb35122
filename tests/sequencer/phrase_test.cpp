// Phrase selection, queueing and chaining, and how the window follows the tick.
#include <gtest/gtest.h>

#include "tests/sequencer/SeqRig.h"

using namespace korvane;
using korvane::test::SeqRig;

namespace {

// Everything the tick changes in the window, as one text.
std::string windowState(TForm3& w) {
    // A colour outside these four becomes a question mark, so an unexpected one still shows up in
    // the comparison.
    const auto letter = [](Rgb c) {
        switch (c) {
            case kRed:
                return 'R';
            case kLime:
                return 'L';
            case kMaroon:
                return 'M';
            case kAqua:
                return 'A';
            default:
                return '?';
        }
    };
    std::string s;
    for (int n = 1; n <= kSteps; ++n) s += letter(w.column(n).MMLED.Color);
    s += ' ';
    for (int p = 1; p <= kPhrases; ++p) {
        const LedSwitch& b = w.phraseButton(p);
        // A switch that is off becomes a dash whatever its colour, so the colour it would light in
        // is not compared.
        s += b.StateOn() ? letter(b.ColorOn()) : '-';
    }
    s += " shown " + std::to_string(w.shownPhrase()) + " steps " + std::to_string(w.MMledspin2.Value());
    s += " gate " + std::to_string(w.GateSlider1.Value());
    s += " note1 " + std::to_string(w.column(1).MMSlider.Value());
    return s;
}

// Fills phrase p, counted from 1, straight in the store, past the window. It leaves the Alternate
// and Random flags alone, so it relies on their being clear, as they are by default.
void setPhrase(SeqData& d, int p, int32_t steps, int32_t note, Direction dir) {
    d.PhraseSteps[p - 1] = steps;
    // A different gate for each phrase lets a test tell from the slider which phrase is shown:
    // 7000 is phrase 7.
    d.PhraseGate[p - 1] = 1000 * p;
    for (int s = 0; s < kSteps; ++s) d.SeqNote[p - 1][s] = note;
    d.PhraseForward[p - 1] = dir == Direction::Forward;
    d.PhraseReverse[p - 1] = dir == Direction::Reverse;
}

}  // namespace

TEST(PhraseChange, WhileRunningQueuesTheLastPressedPhrase) {
    SeqRig rig;
    TForm3& w = rig.window;
    setPhrase(rig.data(), 7, 16, 30, Direction::Forward);
    w.LEDButton20.click();

    w.phraseButton(5).click();
    EXPECT_EQ(rig.store.NextPhrase, 5);
    EXPECT_EQ(w.phraseButton(5).ColorOn(), kAqua);
    EXPECT_TRUE(w.phraseButton(5).StateOn());
    w.phraseButton(7).click();
    EXPECT_EQ(w.phraseButton(5).ColorOn(), kRed);
    EXPECT_FALSE(w.phraseButton(5).StateOn());
    EXPECT_EQ(w.phraseButton(7).ColorOn(), kAqua);
    EXPECT_EQ(rig.store.CurPhrase, 1);
    EXPECT_EQ(w.shownPhrase(), 1);

    // Phrase 1 has its default 16 steps forward, so 16 ticks are one whole pass, and its end makes
    // the queued phrase current.
    rig.play(16);
    EXPECT_EQ(rig.store.CurPhrase, 7);
    EXPECT_EQ(w.shownPhrase(), 7);
    EXPECT_EQ(w.column(1).MMSlider.Value(), 30);
    EXPECT_EQ(w.GateSlider1.Value(), 7000);
    EXPECT_EQ(rig.engine.GateSamples, 1177);  // 7000 / 32768 of 5512
    EXPECT_EQ(rig.panel.GateSlider1, 7000);
    EXPECT_EQ(w.phraseButton(7).ColorOn(), kRed);
    EXPECT_TRUE(w.phraseButton(7).StateOn());
    EXPECT_FALSE(w.phraseButton(1).StateOn());

    // The current phrase's own button: aqua until its pass ends, then red, and it repeats.
    w.phraseButton(7).click();
    EXPECT_EQ(w.phraseButton(7).ColorOn(), kAqua);
    rig.play(16);
    EXPECT_EQ(w.phraseButton(7).ColorOn(), kRed);
    EXPECT_TRUE(w.phraseButton(7).StateOn());
    EXPECT_EQ(rig.store.CurPhrase, 7);

    // A queued phrase pressed again stays queued.
    w.phraseButton(3).click();
    w.phraseButton(3).click();
    EXPECT_EQ(w.phraseButton(3).ColorOn(), kAqua);
    EXPECT_TRUE(w.phraseButton(3).StateOn());
    EXPECT_EQ(rig.store.NextPhrase, 3);
}

TEST(PhraseChange, WhileStoppedShowsThePhraseAtOnceAndPlaysItForOnePass) {
    SeqRig rig;
    TForm3& w = rig.window;
    setPhrase(rig.data(), 3, 2, 25, Direction::Forward);
    w.phraseButton(3).click();
    EXPECT_EQ(rig.store.CurPhrase, 3);
    EXPECT_EQ(w.column(1).MMSlider.Value(), 25);
    EXPECT_TRUE(w.phraseButton(3).StateOn());
    EXPECT_FALSE(w.phraseButton(1).StateOn());
    // A press while stopped changes the current phrase but not the queued one. That is why phrase
    // 3 gives way to phrase 1 after one pass.
    EXPECT_EQ(rig.store.NextPhrase, 1);

    w.LEDButton20.click();
    EXPECT_EQ(rig.play(2), "1 2 |");
    EXPECT_EQ(rig.store.CurPhrase, 1);
    EXPECT_EQ(w.column(1).MMSlider.Value(), 13);
}

TEST(PhraseChange, ChainingStartsTheNextPhraseWhereTheDirectionLeftTheStep) {
    struct Case {
        const char* name;
        Direction next;
        const char* order;
    };
    // The first tick after start is step 1, which in Reverse ends a pass at once.
    const Case cases[] = {
        {"reverse into a shorter reverse", Direction::Reverse,
         "16 15 14 13 12 11 10 9 8 7 6 5 4 3 2 1 | 8 7 6 5 4 3 2 1 |"},
        {"reverse into a shorter forward", Direction::Forward, "16 | 1 2 3 4 5 6 7 8 |"},
    };
    for (const Case& c : cases) {
        SeqRig rig;
        TForm3& w = rig.window;
        setPhrase(rig.data(), 2, 8, 20, c.next);
        w.pressDirection(Direction::Reverse);
        w.LEDButton20.click();
        // This tick already ends a pass, but phrase 1 is still the next phrase, so it goes on with
        // itself from step 16.
        EXPECT_EQ(rig.play(1), "1 |") << c.name;
        EXPECT_EQ(rig.store.CurStep, 16) << c.name;
        // Queued only now, because a phrase queued before the first tick would take over at that
        // tick's pass end.
        w.phraseButton(2).click();
        // Steps 16 down to 1. Reverse then wraps by the length of phrase 1, still current at that
        // moment, so phrase 2 starts on step 16 although it has 8 steps.
        rig.play(16);
        EXPECT_EQ(rig.store.CurPhrase, 2) << c.name;
        EXPECT_EQ(rig.store.CurStep, 16) << c.name;
        int ticks = 0;
        for (const char* t = c.order; *t != '\0'; ++t)
            if (*t != ' ' && *t != '|' && (t[1] == ' ' || t[1] == '\0')) ++ticks;
        EXPECT_EQ(rig.play(ticks), c.order) << c.name;
    }
}

TEST(PhraseChange, InExternalModeAQueuedPhraseWaitsForStop) {
    SeqRig rig;
    TForm3& w = rig.window;
    rig.panel.RadioButton1 = false;
    w.LEDButton20.click();
    w.phraseButton(4).click();
    // Forty ticks would be more than two passes of 16 steps, but in External mode the step stands
    // still, so no pass ends and the queue is not taken.
    rig.render(40 * 5512);
    EXPECT_EQ(rig.store.CurPhrase, 1);
    EXPECT_EQ(w.phraseButton(4).ColorOn(), kAqua);
    w.LEDButton20.click();
    EXPECT_EQ(rig.store.CurPhrase, 4);
    EXPECT_EQ(w.phraseButton(4).ColorOn(), kRed);
    EXPECT_FALSE(w.phraseButton(1).StateOn());
}

TEST(WindowPoll, ShowsTheSameWhetherPolledEveryTickOrOnce) {
    SeqRig each, once;
    for (SeqRig* rig : {&each, &once}) {
        setPhrase(rig->data(), 2, 5, 20, Direction::Reverse);
        setPhrase(rig->data(), 3, 3, 30, Direction::Forward);
        rig->window.LEDButton20.click();
        rig->window.phraseButton(2).click();
    }
    // Through the end of phrase 1, two passes of phrase 2 with phrase 3 queued, into phrase 3
    // from a step beyond its length.
    for (int i = 0; i < 25; ++i) {
        // Ticks 1 to 16 are phrase 1. Tick 17 plays step 1 of phrase 2 and ends a Reverse pass,
        // and ticks 18 to 22 play 5 to 1. Phrase 3, queued before tick 19, then starts on step 5,
        // wraps at once and goes on with 1 and 2.
        if (i == 18) {
            each.window.phraseButton(3).click();
            once.window.phraseButton(3).click();
        }
        each.play(1);
        once.clock.MMHiTimer1Timer();
    }
    // Shows that the window that was not polled really is behind. Without this the comparison
    // after the poll could hold for no reason.
    EXPECT_NE(windowState(once.window), windowState(each.window));
    once.window.poll();
    EXPECT_EQ(windowState(once.window), windowState(each.window));
}

TEST(WindowPoll, AWindowThatFellFarBehindShowsTheStateAsItStands) {
    SeqRig behind, each;
    for (SeqRig* rig : {&behind, &each}) {
        setPhrase(rig->data(), 2, 5, 20, Direction::Forward);
        rig->window.LEDButton20.click();
        rig->window.phraseButton(2).click();
    }
    // Far more changes pile up than in the test above, so the poll can't count on replaying each
    // one. The result must still equal that of the window polled at every tick.
    for (int i = 0; i < 400; ++i) {
        each.play(1);
        behind.clock.MMHiTimer1Timer();
    }
    behind.window.poll();
    EXPECT_EQ(behind.store.CurPhrase, 2);
    EXPECT_EQ(windowState(behind.window), windowState(each.window));
}
