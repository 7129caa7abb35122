// The display's LED font: a 5 x 7 dot matrix for character codes 32 to 103 (space to "g").
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace korvane::kit {

struct LedGlyph {
    static constexpr int kColumns = 5;
    static constexpr int kRows = 7;
    // One byte per column, left to right; bit 0 is the top row.
    std::array<uint8_t, kColumns> columns;
    bool lit(int column, int row) const { return (columns[static_cast<size_t>(column)] >> row) & 1; }
};

// The glyph of a character; a blank one for codes without a glyph.
LedGlyph ledGlyph(char c);

}  // namespace korvane::kit
