/*
 * Drives the panel's selector boxes through a fresh panel per test and checks both sides of each
 * choice: what the box holds and what the engine stores. Choosing an item runs its change handler,
 * while setting the index from code does not, so the tests use that difference to reach the
 * handlers with no item selected.
 */
#include <gtest/gtest.h>

#include "tests/forms/PanelFixture.h"

using namespace korvane;
using korvane::testing::makePanel;

TEST(Selectors, ItemListsAreExact) {
    auto p = makePanel();
    // The comparison is exact, so the uneven spacing counts, including the blank that ends "LFO1 +
    // ".
    const std::vector<std::string> sources = {"None",       "LFO1 + ",   "LFO1 -",    "LFO2 +",
                                              "LFO2 -",     "VOL ENV +", "VOL ENV -", "FILT ENV+",
                                              "FILT ENV -", "NOISE",     "OSC1",      "OSC2"};
    for (int c = 1; c <= 6; ++c) EXPECT_EQ(p->form.comboBox(c).Items, sources) << c;
    EXPECT_EQ(p->form.comboBox(8).Items,
              (std::vector<std::string>{"None", "LFO1", "LFO2", "OSC1", "OSC2", "Noise"}));
    EXPECT_THROW(p->form.comboBox(7), std::out_of_range);
}

TEST(Selectors, AChoiceStoresItsSourceAndLeavesTheDisplay) {
    auto p = makePanel();
    Engine& e = p->engine;
    const struct {
        int combo, item;
        const Relaxed<int32_t>* param;
        int32_t stored;
    } cases[] = {
        {1, 11, &e.ModSelOsc1FM, 11}, {2, 1, &e.ModSelOsc1PWM, 1},  {3, 9, &e.ModSelOsc2FM, 9},
        {4, 4, &e.ModSelOsc2PWM, 4},  {5, 5, &e.ModSelMixer, 5},    {6, 7, &e.ModSelCutoff, 7},
        {8, 4, &e.RingModSource, 11}, {8, 5, &e.RingModSource, 9},  {8, 2, &e.RingModSource, 3},
        {8, 1, &e.RingModSource, 1},  {8, 3, &e.RingModSource, 10}, {8, 0, &e.RingModSource, 0},
    };
    // Boxes 1 to 6 store the item index itself. Box 8 has a shorter list, so its index is
    // translated to the long list's numbering: item 4, OSC2, stores 11. Its item 0 comes last,
    // after a stored 10, so the 0 proves a write.
    for (const auto& c : cases) {
        p->form.comboBox(c.combo).choose(c.item);
        EXPECT_EQ(c.param->load(), c.stored) << "ComboBox" << c.combo << " item " << c.item;
    }
    EXPECT_TRUE(p->shown.empty());
}

TEST(Selectors, NoSelectionStoresNoneOrKeepsTheRingSource) {
    auto p = makePanel();
    Engine& e = p->engine;
    p->form.comboBox(5).choose(8);
    p->form.comboBox(8).choose(4);
    // One past the last item in each list (0 to 11 and 0 to 5), which leaves the box at -1.
    p->form.comboBox(5).setItemIndex(12);
    p->form.comboBox(8).setItemIndex(6);
    EXPECT_EQ(p->form.comboBox(5).ItemIndex(), -1);
    EXPECT_EQ(p->form.comboBox(8).ItemIndex(), -1);
    EXPECT_EQ(e.ModSelMixer.load(), 8) << "setting the index from code runs no handler";

    p->form.comboChange(5);
    p->form.comboChange(8);
    EXPECT_EQ(e.ModSelMixer.load(), 0) << "the render loop indexes ModSource with it";
    EXPECT_EQ(e.RingModSource.load(), 11);
}

TEST(Selectors, FocusTurnsTheBackgroundGrayAndLeavingTurnsItBlack) {
    auto p = makePanel();
    for (const SelectorRow& row : kSelectorRows) {
        ComboBox& box = p->form.comboBox(row.combo);
        EXPECT_EQ(box.Color, kBlack);
        box.enter();
        EXPECT_EQ(box.Color, 0x808080u) << row.enter;
        box.exit();
        EXPECT_EQ(box.Color, kBlack) << row.exit;
        // The same handlers again, this time looked up by name.
        EXPECT_TRUE(p->form.run(row.enter));
        EXPECT_EQ(box.Color, kGray128);
        EXPECT_TRUE(p->form.run(row.exit));
        EXPECT_EQ(box.Color, kBlack);
    }
    EXPECT_TRUE(p->shown.empty());
}
