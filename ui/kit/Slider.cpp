/*
 * Converts between a model position and the pixel of the thumb's top edge, and builds drawing and
 * dragging on that pair. A left press fixes where the thumb is held, and each later move subtracts
 * that offset, converts the pixel back and goes through the inherited moveTo. The drag lasts until
 * the base class sees the left button released. The thumb's travel is the widget's height less the
 * thumb's own.
 */
#include "ui/kit/Slider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ui/kit/KitStyle.h"
#include "ui/kit/RangeKeys.h"

namespace korvane::kit {

Slider::Slider(RangeControl& model, QWidget* parent, int width, int height, bool maxAtTop)
    : RangeWidget(model, parent, width, height), maxAtTop_(maxAtTop) {}

int Slider::thumbTop(int32_t position) const {
    const double span = double(model_.MaxValue()) - model_.MinValue();
    // An empty range has no fraction to compute and counts as its lowest position. With a height
    // of 109 and a range of 0 to 200, position 50 gives 0.25, flipped to 0.75 when the maximum is
    // on top, so the thumb starts at pixel 75.
    double f = span > 0 ? (double(position) - model_.MinValue()) / span : 0.0;
    f = std::clamp(f, 0.0, 1.0);
    if (maxAtTop_) f = 1.0 - f;
    return static_cast<int>(std::lround(f * (height() - kThumbHeight)));
}

int32_t Slider::positionAt(int top) const {
    // At least 1, so a widget no taller than its thumb does not divide by zero.
    const int travel = std::max(1, height() - kThumbHeight);
    double f = std::clamp(double(top) / travel, 0.0, 1.0);
    // The same flip as in thumbTop, which makes the two inverses up to rounding: pixel 75 of 100
    // becomes 0.25, and position 50 in a range of 0 to 200.
    if (maxAtTop_) f = 1.0 - f;
    const double span = double(model_.MaxValue()) - model_.MinValue();
    return static_cast<int32_t>(std::lround(model_.MinValue() + f * span));
}

uint64_t Slider::stateKey() const {
    // Focus takes the lowest bit and the value the bits above it, so a change in either gives a
    // new key. Value 5 with focus gives 11.
    return (uint64_t{static_cast<uint32_t>(model_.Value())} << 1) | (hasFocus() ? 1 : 0);
}

void Slider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal cx = width() / 2.0;
    // The slot.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0));
    // The slot follows the path of the thumb's centre, half a thumb in from each end, with one
    // extra pixel at both.
    p.drawRoundedRect(QRectF(cx - 2, kThumbHeight / 2.0 - 1, 4, height() - kThumbHeight + 2), 2, 2);
    // The thumb: a grey cap with a red line across.
    const QRectF thumb(1.5, thumbTop(model_.Value()) + 0.5, width() - 3.0, kThumbHeight - 1.0);
    QLinearGradient face(thumb.topLeft(), thumb.bottomLeft());
    face.setColorAt(0.0, QColor(200, 200, 200));
    face.setColorAt(1.0, QColor(90, 90, 90));
    p.setPen(QPen(QColor(20, 20, 20), 1.0));
    p.setBrush(face);
    p.drawRoundedRect(thumb, 1.5, 1.5);
    p.setPen(QPen(toQColor(kRed), 1.6));
    p.drawLine(QPointF(thumb.left() + 2, thumb.center().y()), QPointF(thumb.right() - 2, thumb.center().y()));
    if (hasFocus()) {
        p.setPen(QPen(QColor(255, 255, 255, 160), 1.0, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void Slider::mousePressEvent(QMouseEvent* event) {
    event->accept();
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) return;
    const int y = event->position().toPoint().y();
    const int top = thumbTop(model_.Value());
    dragging_ = true;
    // A press on the thumb keeps its grip; elsewhere the thumb jumps there.
    if (y >= top && y < top + kThumbHeight) {
        // Nothing moves yet. With the thumb at 75, a press at 78 stores 3, and dragging to 88 asks
        // for a top of 85.
        grabOffset_ = y - top;
    } else {
        // Half a thumb, 4 pixels, centres it on the pointer: a press at 40 asks for a top of 36,
        // and the drag carries on from there.
        grabOffset_ = kThumbHeight / 2;
        moveTo(positionAt(y - grabOffset_));
    }
}

void Slider::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    event->accept();
    moveTo(positionAt(event->position().toPoint().y() - grabOffset_));
}

}  // namespace korvane::kit
