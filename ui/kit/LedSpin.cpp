/*
 * Shows a number in LED cells and edits it in two ways. Arrow clicks, wheel notches and movement
 * keys work out a new position and go through moveTo(), which clamps it and sets the value at
 * once. Digits collect in typed_ instead, which hides the model's value until Enter passes the
 * text on or something discards it. Painting and the state key both read cells(), so they agree on
 * which of the two is showing.
 */
#include "ui/kit/LedSpin.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <utility>

#include "controls/PanelLayout.h"
#include "ui/kit/LedDisplay.h"

namespace korvane::kit {

LedSpin::LedSpin(SpinEdit& model, int cells, QWidget* parent)
    : KitWidget(parent, cells * kLedCellWidth + 2 * (LedDisplay::kBevel + kCellMargin) + kArrowWidth,
                kLedCellHeight + 2 * LedDisplay::kBevel + 4),
      model_(model),
      cells_(cells) {
    setFocusPolicy(Qt::StrongFocus);
}

// Keeps the end of a text that is too long, so the digit just typed stays in view: "1234" in three
// cells shows "234". Shorter text is padded on the left.
std::string LedSpin::cells() const {
    std::string shown = typed_.empty() ? std::to_string(model_.Value()) : typed_;
    if (shown.size() > static_cast<size_t>(cells_)) shown = shown.substr(shown.size() - static_cast<size_t>(cells_));
    return std::string(static_cast<size_t>(cells_) - shown.size(), ' ') + shown;
}

QString LedSpin::shownText() const { return QString::fromStdString(cells()); }

uint64_t LedSpin::stateKey() const {
    // Focus changes the key even when the cells stay the same, because the dotted frame depends on
    // it.
    return std::hash<std::string>{}(cells()) ^ (hasFocus() ? 0x9e3779b97f4a7c15ull : 0);
}

void LedSpin::moveTo(int64_t position) {
    typed_.clear();
    // The clamp is done in 64 bits before narrowing: one step above the largest int32_t stays at
    // the maximum instead of wrapping to a negative number.
    model_.setValue(static_cast<int32_t>(std::clamp<int64_t>(position, model_.MinValue(), model_.MaxValue())));
    userActed();
}

void LedSpin::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int ledWidth = width() - kArrowWidth;
    const QRect led(0, 2, ledWidth, height() - 4);
    paintLedWindow(p, led);
    paintLedCells(p, LedDisplay::kBevel + kCellMargin, led.top() + LedDisplay::kBevel, cells(), lit_);
    // Two arrow buttons, up above down.
    p.setRenderHint(QPainter::Antialiasing);
    const int half = height() / 2;
    for (int i = 0; i < 2; ++i) {
        const QRectF b(ledWidth + 1.5, i * half + 0.5, kArrowWidth - 2.0, half - 1.0);
        p.setPen(QPen(QColor(0, 0, 0), 1.0));
        p.setBrush(QColor(120, 120, 120));
        p.drawRect(b);
        const QPointF c = b.center();
        // The sign of d turns the triangle: at -1.5 the base lies below the centre and the tip
        // above it, so the arrow points up; at 1.5 it points down.
        const qreal d = i == 0 ? -1.5 : 1.5;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0));
        const QPointF tri[] = {c + QPointF(-3, -d), c + QPointF(3, -d), c + QPointF(0, d)};
        p.drawPolygon(tri, 3);
    }
    if (hasFocus()) {
        p.setPen(QPen(QColor(255, 255, 255, 160), 1.0, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(led).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void LedSpin::mousePressEvent(QMouseEvent* event) {
    event->accept();
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    // A click on the number only takes the focus, ready for typing.
    if (at.x() < width() - kArrowWidth) return;
    moveTo(int64_t{model_.Value()} + (at.y() < height() / 2 ? 1 : -1));
}

void LedSpin::wheelEvent(QWheelEvent* event) {
    event->accept();
    if (const auto to = wheel_.position(model_, *event, 1)) moveTo(*to);
}

void LedSpin::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // A minus counts only as the first character; later ones fall through to the checks below.
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key == Qt::Key_Minus && typed_.empty())) {
        typed_ += static_cast<char>(key == Qt::Key_Minus ? '-' : '0' + (key - Qt::Key_0));
        event->accept();
        sync();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        event->accept();
        if (!typed_.empty()) {
            // typed_ is emptied before the model is called, so cells() already shows the model's
            // value if anything reads it while the text is being set.
            const std::string text = std::exchange(typed_, std::string());
            model_.setText(text);
            userActed();
        }
        return;
    }
    if (key == Qt::Key_Escape || key == Qt::Key_Backspace) {
        event->accept();
        // With nothing typed, Backspace takes the clearing branch, since pop_back() on an empty
        // string is undefined.
        if (key == Qt::Key_Backspace && !typed_.empty()) typed_.pop_back();
        else typed_.clear();
        sync();
        return;
    }
    const auto to = keyedPosition(model_, *event, 1);
    if (!to) {
        KitWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    moveTo(*to);
}

void LedSpin::focusOutEvent(QFocusEvent* event) {
    // Typing left unfinished is dropped, as Escape would.
    typed_.clear();
    KitWidget::focusOutEvent(event);
}

}  // namespace korvane::kit
