#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "controls/PanelLayout.h"
#include "engine/Knobs.h"
#include "ui/FrontPanelLayout.h"

using namespace korvane;

// What the windows, the files and the plugin would get wrong from a bad row: a start outside
// the range, a port symbol twice, a learn message too long for the display, a knob off the
// panel, on another or twice.
TEST(ControlRows, SymbolsAreUniqueLearnNamesFitAndEveryKnobStartsInRangeInOneFreePlace) {
    std::set<std::string> symbols;
    // "FORGET CC : " and the name fill at most the display's 26 cells.
    const auto fits = [](const char* learnName) { return std::strlen(learnName) <= 13; };
    for (const SwitchRow& r : kSwitchRows) {
        EXPECT_TRUE(symbols.insert(r.symbol).second) << r.symbol << " twice";
        EXPECT_TRUE(fits(r.learnName)) << r.learnName;
    }
    for (const SelectorRow& r : kSelectorRows) EXPECT_TRUE(symbols.insert(r.symbol).second) << r.symbol << " twice";
    std::set<int> placed;
    for (int n = 1; n <= kWheelCount; ++n) {
        const KnobRow& r = kKnobRows[n];
        SCOPED_TRACE(r.symbol);
        EXPECT_LE(r.min, r.start);
        EXPECT_LE(r.start, r.max);
        EXPECT_NE(std::string(r.name), "");
        EXPECT_TRUE(symbols.insert(r.symbol).second) << "symbol twice";
        EXPECT_TRUE(fits(r.learnName)) << r.learnName;
        if (r.message.kind == KnobMessage::kNamed) {
            EXPECT_NE(r.message.names, nullptr);
        }
        if (r.place.row == 0) continue;
        placed.insert(n);
        const PanelSection& s = kPanelSections[sectionIndex(r.place.section)];
        const int left = r.place.centreX - kKnobSize / 2;
        EXPECT_GE(left, 0);
        EXPECT_LE(left + kKnobSize, s.width);
        EXPECT_LE(ui::captionTop(r.place) + ui::kCaptionHeight + kKnobSize, s.height);
        for (int m = 1; m < n; ++m) {
            const PanelPlace& o = kKnobRows[m].place;
            if (o.section == r.place.section && o.row == r.place.row) {
                EXPECT_GE(std::abs(o.centreX - r.place.centreX), kKnobSize) << "overlaps " << kKnobRows[m].symbol;
            }
        }
    }
    // The rest sit in the matrix beside their selectors, each once.
    for (const SelectorRow& row : kSelectorRows) {
        if (row.amountWheel == 0) continue;
        EXPECT_EQ(kKnobRows[row.amountWheel].place.section, Section::Matrix) << row.amountWheel;
        EXPECT_TRUE(placed.insert(row.amountWheel).second) << "MMWheel" << row.amountWheel << " placed twice";
    }
    EXPECT_EQ(placed.size(), static_cast<size_t>(kWheelCount)) << "a knob is not on the panel";
}
