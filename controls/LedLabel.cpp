/*
 * Stores the caption and works out on demand what each cell shows, stepping through its UTF-8
 * bytes so one character takes one cell.
 */
#include "controls/LedLabel.h"

namespace korvane {

void LedLabel::setCaption(std::string text) {
    caption_ = std::move(text);
    // text is moved from by now, so the listener gets the stored caption.
    if (OnCaptionSet) OnCaptionSet(caption_);
}

std::array<char, LedLabel::kCells> LedLabel::cells() const {
    std::array<char, kCells> shown;
    shown.fill(' ');
    size_t i = 0;
    for (int cell = 0; cell < kCells && i < caption_.size(); ++cell) {
        const auto lead = static_cast<unsigned char>(caption_[i++]);
        if (lead < 0x80) {
            // 'h' (104) is past the last glyph: its cell stays blank but is still used up.
            if (lead >= kFirstGlyph && lead <= kLastGlyph) shown[cell] = static_cast<char>(lead);
            continue;
        }
        // The continuation bytes belong to the same character.
        while (i < caption_.size() && (static_cast<unsigned char>(caption_[i]) & 0xC0) == 0x80) ++i;
    }
    return shown;
}

}  // namespace korvane
