// The control models: clamping, when handlers run, and the spins' typed text.
#include <gtest/gtest.h>

#include <climits>

#include "sequencer/Controls.h"

using namespace korvane::seqctl;

// Drives the control models alone, with no window or store behind them, by setting values or
// clicking and watching the handlers. They share one rule: a handler answers to a change or a
// click, and the order between the handler and the new state is fixed, since handlers read the
// state of their own control.
TEST(RangeControl, ClampsAndRunsItsHandlerOnlyWhenTheShownValueChanges) {
    RangeControl c(1, 5, 3);
    int changes = 0;
    c.OnChange = [&] { ++changes; };
    struct Step {
        int32_t set, shown, changes;
    };
    // The steps build on each other: 9 shows as 5 and counts as a change, but 7 then also shows as
    // 5 and counts as none.
    for (const Step s : {Step{3, 3, 0}, {4, 4, 1}, {9, 5, 2}, {7, 5, 2}, {-100, 1, 3}, {INT32_MIN, 1, 3}}) {
        c.setValue(s.set);
        EXPECT_EQ(c.Value(), s.shown) << s.set;
        EXPECT_EQ(changes, s.changes) << s.set;
    }
    EXPECT_EQ(RangeControl(1, 37, 99).Value(), 37);
}

TEST(SpinEdit, TypedTextOutsideTheRangeIsTheNearestEndAndNotANumberTheMinimum) {
    struct Case {
        const char* text;
        int32_t value;
    };
    // The whole text must be one integer, with spaces around it and one sign allowed. The numbers
    // of twenty digits do not fit 64 bits, yet they still go to the end on their side.
    const Case cases[] = {
        {"5", 5},     {" 7 ", 7},  {"+9", 9},  {"40", 16},  {"0", 1},     {"-3", 1},
        {"", 1},      {"abc", 1},  {"12abc", 1}, {"1e3", 1}, {"3.5", 1},  {"+-5", 1},
        {"99999999999999999999", 16}, {"-99999999999999999999", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(SpinEdit::parse(c.text, 1, 16), c.value) << '"' << c.text << '"';

    SpinEdit tempo(1, 280, 60);
    int changes = 0;
    tempo.OnChange = [&] { ++changes; };
    tempo.setText("300");
    EXPECT_EQ(tempo.Value(), 280);
    tempo.setText("280");
    EXPECT_EQ(changes, 1);
}

TEST(LedButton, TheClickHandlerSeesTheStateBeforeTheToggle) {
    LedButton toggling(true, LedColor::Red, false);
    std::vector<bool> seen;
    toggling.OnClick = [&] { seen.push_back(toggling.StateOn()); };
    toggling.click();
    toggling.click();
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    EXPECT_FALSE(toggling.StateOn());
    // Setting the state or the colour from code runs no handler, so seen keeps its two entries.
    toggling.setStateOn(true);
    toggling.setColor(LedColor::Aqua);
    EXPECT_EQ(seen.size(), 2u);

    // A button that does not toggle leaves its state to the handler. A toggle after the handler
    // would switch it off again.
    LedButton fixed(false);
    fixed.OnClick = [&] { fixed.setStateOn(true); };
    fixed.click();
    EXPECT_TRUE(fixed.StateOn());
}

TEST(RoundButton, PressingOneReleasesTheOthersThenRunsItsHandler) {
    std::array<RoundButton, 3> buttons;
    std::array<RoundButton*, 3> group{&buttons[0], &buttons[1], &buttons[2]};
    buttons[0].Down = true;
    bool downWhenHandled = false;
    buttons[2].OnClick = [&] { downWhenHandled = buttons[2].Down && !buttons[0].Down; };
    pressRoundButton(group, 2);
    EXPECT_TRUE(downWhenHandled);
    EXPECT_FALSE(buttons[1].Down);
}
