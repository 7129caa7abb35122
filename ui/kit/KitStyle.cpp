#include "ui/kit/KitStyle.h"

namespace korvane::kit {

namespace {
QFont pixelFont(const QString& family, int pixelSize, bool bold) {
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    // Falls back to any sans face when the family is missing.
    f.setStyleHint(QFont::SansSerif);
    return f;
}
}  // namespace

QFont captionFont() { return pixelFont(QStringLiteral("Comic Neue"), 11, true); }
QFont titleFont() { return pixelFont(QStringLiteral("DejaVu Sans"), 11, true); }
QFont textFont(int pixelSize, bool bold) { return pixelFont(QStringLiteral("DejaVu Sans"), pixelSize, bold); }

QColor unlit(Rgb c) {
    const QColor lit = toQColor(c);
    return QColor(lit.red() / 4, lit.green() / 4, lit.blue() / 4);
}

}  // namespace korvane::kit
