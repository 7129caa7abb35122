// The panel's one-line LED character display.
#pragma once

#include <array>
#include <functional>
#include <string>

namespace korvane {

class LedLabel {
public:
    static constexpr int kCells = 26;
    // The LED font has glyphs for these character codes only.
    static constexpr int kFirstGlyph = 32;
    static constexpr int kLastGlyph = 103;

    explicit LedLabel(std::string caption = {}) : caption_(std::move(caption)) {}

    const std::string& Caption() const { return caption_; }
    void setCaption(std::string text);

    // What the 26 cells show: the first 26 characters, left-aligned, the rest blank; a character
    // without a glyph shows as a blank cell. A multi-byte UTF-8 character (a file name's) is one
    // character and has no glyph. The line never scrolls.
    std::array<char, kCells> cells() const;

    // Runs after every caption write, changed or not (a view repaints; tests listen).
    std::function<void(const std::string&)> OnCaptionSet;

private:
    std::string caption_;
};

}  // namespace korvane
