// The control models: clamping, when handlers run, and the spins' typed text.
#include "controls/Controls.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <vector>

using namespace korvane;

// Each test builds a control, hooks a handler that counts its calls or records what it can read,
// then drives the control as code or as a user would. The controls that need it are told
// `Loaded()` first, since changes made before that call run no handler. Setting a range control
// from code runs its handler when the value changes, while setting a combo box or an LED switch
// from code runs none. Expected counts are running totals, so a stray call fails a later check
// too.
TEST(RangeControl, BoundToASharedPositionClampsAndRunsItsHandlerOnlyOnARealChange) {
    Relaxed<int32_t> position{0};
    RangeControl knob(position, -3, 3);
    knob.Loaded();
    std::vector<int32_t> seen;
    knob.OnChange = [&] { seen.push_back(knob.Value()); };

    // The rows share one knob, so their order matters: 4 runs nothing only because 99 has already
    // left the value at 3.
    const struct {
        int32_t set;
        int32_t value;
        bool runs;
    } steps[] = {
        {0, 0, false},                  // unchanged
        {2, 2, true},   {99, 3, true},  // clamped to MaxValue
        {4, 3, false},                  // clamps onto the value it already has
        {-3, -3, true}, {INT32_MIN, -3, false},
    };
    size_t runs = 0;
    for (const auto& s : steps) {
        knob.setValue(s.set);
        EXPECT_EQ(knob.Value(), s.value) << s.set;
        EXPECT_EQ(position.load(), s.value) << "the knob's value is the shared position";
        if (s.runs) {
            ++runs;
            // ASSERT rather than EXPECT: `back()` on an empty vector is undefined, so the test
            // must stop here if the handler did not run.
            ASSERT_EQ(seen.size(), runs) << s.set;
            EXPECT_EQ(seen.back(), s.value);
        }
        ASSERT_EQ(seen.size(), runs) << s.set;
    }
}

TEST(RangeControl, RunsNoHandlerWhileItsWindowIsBeingBuilt) {
    Relaxed<int32_t> position{0};
    RangeControl knob(position, 0, 10);
    int runs = 0;
    knob.OnChange = [&] { ++runs; };
    knob.setValue(20);
    EXPECT_EQ(knob.Value(), 10);
    EXPECT_EQ(runs, 0);
    knob.Loaded();
    knob.setValue(5);
    // The total of 1 also shows that `Loaded()` does not replay the earlier change to 10.
    EXPECT_EQ(runs, 1);
}

TEST(LedSwitch, ClickHandlerSeesTheStateBeforeTheToggleAndCodeRunsNone) {
    Relaxed<bool> shared{false};
    LedSwitch sw(shared);
    sw.Loaded();
    std::vector<bool> seenBefore;
    sw.OnClick = [&] { seenBefore.push_back(sw.StateOn()); };

    sw.click();
    sw.click();
    EXPECT_EQ(seenBefore, (std::vector<bool>{false, true}));
    EXPECT_FALSE(sw.StateOn());

    sw.setStateOn(true);
    EXPECT_TRUE(shared.load());
    EXPECT_EQ(seenBefore.size(), 2u);

    LedSwitch own(kLime);
    own.click();  // no handler: it only toggles
    EXPECT_TRUE(own.StateOn());
    EXPECT_EQ(own.ColorOn(), kLime);
}

TEST(ComboBox, CodeSelectsWithoutHandlerAndOutsideTheListSelectsNothing) {
    ComboBox box;
    box.Items = {"a", "b", "c"};
    box.Loaded();
    int runs = 0;
    box.OnChange = [&] { ++runs; };

    EXPECT_EQ(box.ItemIndex(), -1);
    // Valid and invalid indexes alternate, so a -1 proves that the selection was cleared and not
    // merely left alone. Index 3 is the first one past the three items.
    for (const auto& [set, index] :
         std::vector<std::pair<int, int>>{{1, 1}, {3, -1}, {2, 2}, {-7, -1}, {0, 0}}) {
        box.setItemIndex(set);
        EXPECT_EQ(box.ItemIndex(), index) << set;
    }
    EXPECT_EQ(runs, 0);

    box.choose(2);
    EXPECT_EQ(box.ItemIndex(), 2);
    EXPECT_EQ(box.Text(), "c");
    EXPECT_EQ(runs, 1);
    // Unlike `setItemIndex`, which would clear the selection to -1, `choose` ignores a bad index
    // and keeps 2.
    box.choose(5);  // not an item: the user cannot choose it
    EXPECT_EQ(box.ItemIndex(), 2);
    EXPECT_EQ(runs, 1);
}

TEST(RangeControl, KeepingItsOwnValueClampsAndRunsItsHandlerOnlyWhenTheShownValueChanges) {
    RangeControl c(1, 5, 3);
    c.Loaded();
    int changes = 0;
    c.OnChange = [&] { ++changes; };
    struct Step {
        int32_t set, shown, changes;
    };
    for (const Step s : {Step{3, 3, 0}, {4, 4, 1}, {9, 5, 2}, {7, 5, 2}, {-100, 1, 3}, {INT32_MIN, 1, 3}}) {
        c.setValue(s.set);
        EXPECT_EQ(c.Value(), s.shown) << s.set;
        EXPECT_EQ(changes, s.changes) << s.set;
    }
    // The constructor clamps its initial value as well: 99 becomes 37.
    EXPECT_EQ(RangeControl(1, 37, 99).Value(), 37);
}

TEST(SpinEdit, TypedTextOutsideTheRangeIsTheNearestEndAndNotANumberTheMinimum) {
    struct Case {
        const char* text;
        int32_t value;
    };
    // The whole text must be a number, apart from surrounding spaces and one sign: "12abc" gives
    // 1, not 12. Digits too long for 32 bits still count as a number and go to the end their sign
    // points to.
    const Case cases[] = {
        {"5", 5},
        {" 7 ", 7},
        {"+9", 9},
        {"40", 16},
        {"0", 1},
        {"-3", 1},
        {"", 1},
        {"abc", 1},
        {"12abc", 1},
        {"1e3", 1},
        {"3.5", 1},
        {"+-5", 1},
        {"99999999999999999999", 16},
        {"-99999999999999999999", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(SpinEdit::parse(c.text, 1, 16), c.value) << '"' << c.text << '"';

    SpinEdit tempo(1, 280, 60);
    tempo.Loaded();
    int changes = 0;
    tempo.OnChange = [&] { ++changes; };
    tempo.setText("300");
    EXPECT_EQ(tempo.Value(), 280);
    // 300 was already stored as 280, so typing 280 changes nothing and the count stays at 1.
    tempo.setText("280");
    EXPECT_EQ(changes, 1);
}

TEST(NumberField, TypedTextIsReadAsTypedUntilTheFocusLeaves) {
    struct Case {
        const char* text;
        int32_t typed, afterExit;
    };
    // While typing, a number is not held to 2..120, only to the 32-bit range, so 200 reads as 200
    // and becomes 120 on exit. Text that is no number reads as the minimum at once.
    const Case cases[] = {
        {"200", 200, 120}, {" 7 ", 7, 7},        {"1", 1, 2},          {"-4", -4, 2},
        {"abc", 2, 2},     {"", 2, 2},           {"12abc", 2, 2},      {"99999999999", INT32_MAX, 120},
    };
    for (const Case& c : cases) {
        // A fresh field per case starts at 60, which no row expects, so a `type` that did nothing
        // would fail.
        NumberField f(2, 120, 60);
        f.Loaded();
        f.type(c.text);
        EXPECT_EQ(f.Value(), c.typed) << '"' << c.text << '"';
        EXPECT_EQ(f.Text(), c.text);
        f.exit();
        EXPECT_EQ(f.Value(), c.afterExit) << '"' << c.text << '"';
    }

    NumberField f(0, 127, 74);
    int changes = 0;
    f.OnChange = [&] { ++changes; };
    f.setValue(10);  // while the window is built: no handler
    EXPECT_EQ(changes, 0);
    f.Loaded();
    f.setValue(500);
    EXPECT_EQ(f.Value(), 127);
    EXPECT_EQ(f.Text(), "127");
    f.setValue(127);
    f.type("127");
    // Only the step from 10 to 127 counts; setting or typing 127 again is no change.
    EXPECT_EQ(changes, 1);
}

TEST(LedSwitch, OwnStateClickHandlerSeesTheStateBeforeTheToggle) {
    LedSwitch toggling(kRed, false);
    toggling.Loaded();
    std::vector<bool> seen;
    toggling.OnClick = [&] { seen.push_back(toggling.StateOn()); };
    toggling.click();
    toggling.click();
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    EXPECT_FALSE(toggling.StateOn());
    toggling.setStateOn(true);
    toggling.setColorOn(kAqua);
    EXPECT_EQ(seen.size(), 2u);

    LedSwitch fixed(kRed, false, LedSwitch::Press::Stays);
    fixed.Loaded();
    // With `Press::Stays` the handler alone decides the state. If the click still toggled
    // afterwards, it would turn the switch off again and the check below would fail.
    fixed.OnClick = [&] { fixed.setStateOn(true); };
    fixed.click();
    EXPECT_TRUE(fixed.StateOn());
}

TEST(RoundButton, PressingOneReleasesTheOthersThenRunsItsHandler) {
    std::array<RoundButton, 3> buttons;
    std::array<RoundButton*, 3> group{&buttons[0], &buttons[1], &buttons[2]};
    buttons[0].Down = true;
    bool downWhenHandled = false;
    // The flag is computed inside the handler, so it is true only if button 2 is already down and
    // button 0 already released when the handler runs.
    buttons[2].OnClick = [&] { downWhenHandled = buttons[2].Down && !buttons[0].Down; };
    pressRoundButton(group, 2);
    EXPECT_TRUE(downWhenHandled);
    EXPECT_FALSE(buttons[1].Down);
}
