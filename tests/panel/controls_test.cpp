/*
 * Drives single panel controls without a window and checks when their handlers run. Most tests
 * hook a recorder to a control, change it as code or as the user would, and compare the recorded
 * calls with the control's state. Handlers stay silent until Loaded() has been called. A knob's
 * value, and optionally a switch's, lives in a Relaxed object outside the control, which is
 * declared first so that it outlives it. The display line is checked through its cells and its
 * caption hook.
 */
#include "panel/Controls.h"

#include <gtest/gtest.h>

#include "panel/LedLabel.h"

using namespace korvane;

TEST(Knob, ClampsAndRunsItsHandlerOnlyOnARealChange) {
    Relaxed<int32_t> position{0};
    Knob knob(position, -3, 3);
    knob.Loaded();
    std::vector<int32_t> seen;
    knob.OnChange = [&] { seen.push_back(knob.Value()); };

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
    // Counts the calls expected so far. Comparing it with the recorder after each step catches a
    // missing call as well as an extra one.
    size_t runs = 0;
    for (const auto& s : steps) {
        knob.setValue(s.set);
        EXPECT_EQ(knob.Value(), s.value) << s.set;
        EXPECT_EQ(position.load(), s.value) << "the knob's value is the shared position";
        if (s.runs) {
            ++runs;
            ASSERT_EQ(seen.size(), runs) << s.set;
            EXPECT_EQ(seen.back(), s.value);
        }
        ASSERT_EQ(seen.size(), runs) << s.set;
    }
}

TEST(Knob, RunsNoHandlerWhileItsWindowIsBeingBuilt) {
    Relaxed<int32_t> position{0};
    Knob knob(position, 0, 10);
    int runs = 0;
    knob.OnChange = [&] { ++runs; };
    // Before Loaded() the value is still limited and stored, 20 becoming 10; only the handler is
    // held back.
    knob.setValue(20);
    EXPECT_EQ(knob.Value(), 10);
    EXPECT_EQ(runs, 0);
    knob.Loaded();
    knob.setValue(5);
    EXPECT_EQ(runs, 1);
}

TEST(LedSwitch, ClickHandlerSeesTheStateBeforeTheToggleAndCodeRunsNone) {
    Relaxed<bool> shared{false};
    LedSwitch sw(shared);
    sw.Loaded();
    std::vector<bool> seenBefore;
    // click() runs the handler first and toggles afterwards, so a handler that needs the new state
    // has to invert StateOn().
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
    EXPECT_EQ(own.ColorOn, kLime);
}

TEST(ComboBox, CodeSelectsWithoutHandlerAndOutsideTheListSelectsNothing) {
    ComboBox box;
    box.Items = {"a", "b", "c"};
    box.Loaded();
    int runs = 0;
    box.OnChange = [&] { ++runs; };

    EXPECT_EQ(box.ItemIndex(), -1);
    // An index outside 0 to 2 clears the selection instead of being limited: 3 and -7 both give
    // -1. choose() below differs and leaves the selection as it is.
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
    box.choose(5);  // not an item: the user cannot choose it
    EXPECT_EQ(box.ItemIndex(), 2);
    EXPECT_EQ(runs, 1);
}

TEST(LedLabel, ShowsTheFirst26CharactersWithBlankCellsForCharactersWithoutGlyph) {
    auto shown = [](const std::string& text) {
        LedLabel line(text);
        const auto c = line.cells();
        return std::string(c.begin(), c.end());
    };
    const struct {
        std::string text, cells;
    } cases[] = {
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},  // 30 characters: cut after 26
        {"KORVANE V3.0", "KORVANE V3.0              "},
        {"abcdefgh xyz", "abcdefg                   "},  // glyphs end at 'g' (103)
        {"A{|}~\tB", "A     B                   "},
        {"\xC3\x89T\xC3\xA9 1", " T  1                     "},  // two-byte characters: one blank cell each
        {"", std::string(26, ' ')},
    };
    for (const auto& c : cases) EXPECT_EQ(shown(c.text), c.cells) << c.text;

    // A file name of 26 characters, one of them multi-byte, still shows its last character.
    EXPECT_EQ(shown("LOAD PATCH : \xE2\x82\xAC"
                    "23456789ABCZ"),
              "LOAD PATCH :  23456789ABCZ");
}

TEST(LedLabel, ReportsEveryCaptionWrite) {
    LedLabel line("KORVANE V3.0");
    std::vector<std::string> writes;
    line.OnCaptionSet = [&](const std::string& t) { writes.push_back(t); };
    line.setCaption("A");
    line.setCaption("A");
    // Setting the same text again is reported again; the Panel fixture relies on this to record
    // repeated messages.
    EXPECT_EQ(writes, (std::vector<std::string>{"A", "A"}));
    EXPECT_EQ(line.Caption(), "A");
}
