#include <gtest/gtest.h>

#include "controls/LedLabel.h"

using namespace korvane;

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
    EXPECT_EQ(writes, (std::vector<std::string>{"A", "A"}));
    EXPECT_EQ(line.Caption(), "A");
}
