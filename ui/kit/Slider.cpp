#include "ui/kit/Slider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include "ui/kit/KitStyle.h"

namespace korvane::kit {

VerticalSlider::VerticalSlider(RangeControl& model, QWidget* parent, int width, int height)
    : KitWidget(parent, width, height), model_(model) {
    setFocusPolicy(Qt::StrongFocus);
}

int32_t VerticalSlider::step() const {
    const int64_t span = int64_t{model_.MaxValue()} - model_.MinValue();
    return static_cast<int32_t>(std::max<int64_t>(1, span / 100));
}

int32_t VerticalSlider::positionAt(int y) const {
    const int64_t span = int64_t{model_.MaxValue()} - model_.MinValue();
    const int64_t fromTop = std::clamp(y - kThumbHeight / 2, 0, travel());
    // Rounded to the nearest position, so every position has its pixel on a short slider.
    const int64_t t = travel() > 0 ? (fromTop * span * 2 + travel()) / (2 * int64_t{travel()}) : 0;
    return static_cast<int32_t>(model_.MaxValue() - t);
}

int VerticalSlider::thumbCentre(int32_t position) const {
    const int64_t span = int64_t{model_.MaxValue()} - model_.MinValue();
    const int64_t fromTop = span > 0 ? (int64_t{model_.MaxValue()} - position) * travel() / span : 0;
    return static_cast<int>(fromTop) + kThumbHeight / 2;
}

uint64_t VerticalSlider::stateKey() const {
    return (uint64_t{static_cast<uint32_t>(model_.Value())} << 1) | (hasFocus() ? 1 : 0);
}

void VerticalSlider::moveTo(int64_t position) {
    model_.setValue(static_cast<int32_t>(std::clamp<int64_t>(position, model_.MinValue(), model_.MaxValue())));
    userActed();
}

void VerticalSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = width(), cx = w / 2;
    // The slot: a dark groove over the whole travel.
    p.setPen(QPen(QColor(20, 20, 20), 1.0));
    p.setBrush(QColor(10, 10, 10));
    p.drawRoundedRect(QRectF(cx - 2.5, kThumbHeight / 2.0 - 1, 5, travel() + 2.0), 2, 2);
    // The thumb: a ridged cap with a red line across.
    const double c = thumbCentre(model_.Value());
    const QRectF thumb(1.5, c - kThumbHeight / 2.0 + 0.5, w - 3.0, kThumbHeight - 1.0);
    QLinearGradient face(thumb.topLeft(), thumb.bottomLeft());
    face.setColorAt(0.0, QColor(170, 170, 170));
    face.setColorAt(1.0, QColor(60, 60, 60));
    p.setBrush(face);
    p.setPen(QPen(QColor(0, 0, 0), 1.0));
    p.drawRoundedRect(thumb, 1.5, 1.5);
    p.setPen(QPen(toQColor(kRed), 1.4));
    p.drawLine(QPointF(thumb.left() + 2, c), QPointF(thumb.right() - 2, c));
    if (hasFocus()) {
        p.setPen(QPen(QColor(255, 255, 255, 160), 1.0, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void VerticalSlider::mousePressEvent(QMouseEvent* event) {
    event->accept();
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) return;
    dragging_ = true;
    moveTo(positionAt(event->position().toPoint().y()));
}

void VerticalSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    event->accept();
    moveTo(positionAt(event->position().toPoint().y()));
}

void VerticalSlider::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton) dragging_ = false;
}

void VerticalSlider::wheelEvent(QWheelEvent* event) {
    event->accept();
    wheelRemainder_ += event->angleDelta().y() + event->angleDelta().x();
    const int notches = wheelRemainder_ / 120;
    if (notches == 0) return;
    wheelRemainder_ -= notches * 120;
    const int32_t unit = (event->modifiers() & Qt::ShiftModifier) ? 1 : step();
    moveTo(int64_t{model_.Value()} + int64_t{notches} * unit);
}

void VerticalSlider::keyPressEvent(QKeyEvent* event) {
    const int32_t unit = (event->modifiers() & Qt::ShiftModifier) ? 1 : step();
    const int64_t v = model_.Value();
    switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Right: moveTo(v + unit); break;
        case Qt::Key_Down:
        case Qt::Key_Left: moveTo(v - unit); break;
        case Qt::Key_PageUp: moveTo(v + int64_t{10} * unit); break;
        case Qt::Key_PageDown: moveTo(v - int64_t{10} * unit); break;
        case Qt::Key_Home: moveTo(model_.MinValue()); break;
        case Qt::Key_End: moveTo(model_.MaxValue()); break;
        default: KitWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void VerticalSlider::focusInEvent(QFocusEvent* event) {
    KitWidget::focusInEvent(event);
    sync();
}

void VerticalSlider::focusOutEvent(QFocusEvent* event) {
    KitWidget::focusOutEvent(event);
    sync();
}

}  // namespace korvane::kit
