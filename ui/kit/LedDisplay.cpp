#include "ui/kit/LedDisplay.h"

#include <QPainter>
#include <string_view>

#include "panel/PanelLayout.h"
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

void LedDisplay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width(), h = height();
    // Lowered bevel: dark above and left, light below and right.
    p.fillRect(0, 0, w, h, QColor(128, 128, 128));
    p.fillRect(1, 1, w - 1, h - 1, QColor(255, 255, 255));
    p.fillRect(1, 1, w - 2, h - 2, QColor(64, 64, 64));
    p.fillRect(kBevel, kBevel, w - 2 * kBevel, h - 2 * kBevel, toQColor(kBlack));

    // Each cell: a 5 x 7 matrix of dots at a pitch of two pixels, so a cell's 13 rows hold the
    // seven dot rows exactly.
    p.setRenderHint(QPainter::Antialiasing);
    const QColor lit = toQColor(kLedLit), dark = toQColor(kLedUnlit);
    const qreal dot = 1.6;
    const auto cells = model_.cells();
    for (int i = 0; i < LedLabel::kCells; ++i) {
        const LedGlyph g = ledGlyph(cells[static_cast<size_t>(i)]);
        const qreal x0 = kBevel + i * kLedCellWidth + 1, y0 = kBevel;
        for (int col = 0; col < LedGlyph::kColumns; ++col)
            for (int row = 0; row < LedGlyph::kRows; ++row)
                p.fillRect(QRectF(x0 + 2 * col - 0.3, y0 + 2 * row - 0.3, dot, dot), g.lit(col, row) ? lit : dark);
    }
}

}  // namespace korvane::kit
