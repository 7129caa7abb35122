/*
 * Draws LED windows in two passes: a lowered frame filled with black, then a row of dot-matrix
 * cells on top of it. LedDisplay reads its characters from the model at each paint, while LedText
 * fits a string it refers to into a fixed number of cells; both use the same two painting
 * functions. The state keys hash the characters as shown, so a key follows what is visible, not
 * how it came about.
 */
#include "ui/kit/LedDisplay.h"

#include <QPainter>
#include <string_view>

#include "controls/PanelLayout.h"
#include "ui/kit/KitStyle.h"
#include "ui/kit/LedFont.h"

namespace korvane::kit {

LedDisplay::LedDisplay(LedLabel& model, QWidget* parent) : KitWidget(parent, kLedWidth, kLedHeight), model_(model) {
    setAccessibleName(QStringLiteral("display"));
}

QString LedDisplay::shownText() const {
    const auto cells = model_.cells();
    return QString::fromLatin1(cells.data(), static_cast<qsizetype>(cells.size()));
}

uint64_t LedDisplay::stateKey() const {
    const auto cells = model_.cells();
    return std::hash<std::string_view>{}(std::string_view(cells.data(), cells.size()));
}

void paintLedWindow(QPainter& p, const QRect& r) {
    // Lowered bevel: dark above and left, light below and right.
    p.fillRect(r, QColor(128, 128, 128));
    // Each fill leaves a one-pixel edge of the one before it, so the order matters: the first grey
    // stays along the top and left, white along the bottom and right, and the darker grey as a
    // ring inside them.
    p.fillRect(r.adjusted(1, 1, 0, 0), QColor(255, 255, 255));
    p.fillRect(r.adjusted(1, 1, -1, -1), QColor(64, 64, 64));
    p.fillRect(r.adjusted(LedDisplay::kBevel, LedDisplay::kBevel, -LedDisplay::kBevel, -LedDisplay::kBevel),
               toQColor(kBlack));
}

void paintLedCells(QPainter& p, int left, int top, std::string_view cells, Rgb litColor) {
    // Each cell: a 5 x 7 matrix of dots at a pitch of two pixels, so a cell's 13 rows hold the
    // seven dot rows exactly.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Unlit dots of another colour barely glow, so that small digits stay readable.
    const QColor lit = toQColor(litColor);
    // A seventh of each channel, rounded down: 255 becomes 36 and 0 stays 0, so the dim form keeps
    // the hue.
    const QColor dark = litColor == kLedLit ? toQColor(kLedUnlit) : QColor(lit.red() / 7, lit.green() / 7, lit.blue() / 7);
    const qreal dot = 1.6;
    for (size_t i = 0; i < cells.size(); ++i) {
        const LedGlyph g = ledGlyph(cells[i]);
        // Starting one pixel in, the five columns cover 0.7 to 10.3 of an 11-pixel cell, so dots
        // of neighbouring cells never touch.
        const qreal x0 = left + static_cast<int>(i) * kLedCellWidth + 1, y0 = top;
        for (int col = 0; col < LedGlyph::kColumns; ++col)
            for (int row = 0; row < LedGlyph::kRows; ++row)
                p.fillRect(QRectF(x0 + 2 * col - 0.3, y0 + 2 * row - 0.3, dot, dot), g.lit(col, row) ? lit : dark);
    }
    p.restore();
}

void LedDisplay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintLedWindow(p, rect());
    const auto cells = model_.cells();
    paintLedCells(p, kBevel, kBevel, std::string_view(cells.data(), cells.size()));
}

// The text is held by reference: the caller's string must outlive the widget, and changes to it
// show without a setter.
LedText::LedText(const std::string& text, int cells, QWidget* parent, bool alignRight)
    : KitWidget(parent, cells * kLedCellWidth + 2 * LedDisplay::kBevel, kLedCellHeight + 2 * LedDisplay::kBevel),
      text_(text),
      cells_(cells),
      right_(alignRight) {}

// Gives exactly cells_ characters, keeping the start of a long text: in three cells "ABCDE"
// becomes "ABC", and "7" aligned right gets two spaces before it.
std::string LedText::cells() const {
    std::string shown = text_.substr(0, static_cast<size_t>(cells_));
    const size_t pad = static_cast<size_t>(cells_) - shown.size();
    return right_ ? std::string(pad, ' ') + shown : shown + std::string(pad, ' ');
}

QString LedText::shownText() const { return QString::fromStdString(cells()); }

uint64_t LedText::stateKey() const { return std::hash<std::string>{}(cells()); }

void LedText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintLedWindow(p, rect());
    paintLedCells(p, LedDisplay::kBevel, LedDisplay::kBevel, cells());
}

}  // namespace korvane::kit
