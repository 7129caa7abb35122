#include "ui/kit/Knob.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ui/kit/KitStyle.h"
#include "ui/kit/RangeKeys.h"

namespace korvane::kit {

Knob::Knob(RangeControl& model, QWidget* parent) : RangeWidget(model, parent, kSize, kSize) {
    setCursor(Qt::SizeVerCursor);
}

int Knob::dragSpan() const {
    // Small ranges move a position every few pixels; large ones over a comfortable hand's travel.
    const int64_t span = int64_t{model_.MaxValue()} - model_.MinValue();
    return static_cast<int>(std::clamp<int64_t>(span * 8, 128, 256));
}

double Knob::handleAngle(int32_t position) const {
    const double span = double(model_.MaxValue()) - model_.MinValue();
    const double f = span > 0 ? (double(position) - model_.MinValue()) / span : 0.0;
    return -kSweepDegrees / 2 + kSweepDegrees * std::clamp(f, 0.0, 1.0);
}

uint64_t Knob::stateKey() const {
    return (uint64_t{static_cast<uint32_t>(model_.Value())} << 1) | (hasFocus() ? 1 : 0);
}

bool Knob::event(QEvent* event) {
    // Taken before the window's shortcuts, should one of them ever be a knob's key.
    if (event->type() == QEvent::ShortcutOverride && keyedPosition(model_, *static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::ToolTip) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), toolTipText(), this);
        return true;
    }
    return KitWidget::event(event);
}

void Knob::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0.5, 0.5, kSize - 1.0, kSize - 1.0);
    const QPointF c = box.center();

    // Scale: a dot at each end of the travel.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 200, 200));
    for (double a : {-kSweepDegrees / 2, kSweepDegrees / 2}) {
        const double r = qDegreesToRadians(a);
        p.drawEllipse(QPointF(c.x() + 11.2 * std::sin(r), c.y() - 11.2 * std::cos(r)), 0.9, 0.9);
    }

    // Body: a dark cap lit from the upper left.
    const QRectF body = box.adjusted(2.5, 2.5, -2.5, -2.5);
    QRadialGradient shade(body.topLeft() + QPointF(6, 6), body.width());
    shade.setColorAt(0.0, QColor(110, 110, 110));
    shade.setColorAt(1.0, QColor(20, 20, 20));
    p.setBrush(shade);
    p.setPen(QPen(QColor(0, 0, 0), 1.0));
    p.drawEllipse(body);

    // Handle: a red line from near the centre to the rim.
    const double r = qDegreesToRadians(handleAngle(model_.Value()));
    const QPointF dir(std::sin(r), -std::cos(r));
    QPen handle(toQColor(kRed), 2.4, Qt::SolidLine, Qt::RoundCap);
    p.setPen(handle);
    p.drawLine(c + dir * 3.0, c + dir * (body.width() / 2 - 1.5));

    if (hasFocus()) {
        p.setPen(QPen(QColor(255, 255, 255, 160), 1.0, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void Knob::mousePressEvent(QMouseEvent* event) {
    event->accept();
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) return;
    dragging_ = true;
    dragStart_ = event->position().toPoint();
    dragValue_ = model_.Value();
    QToolTip::hideText();
    showPopup();
}

void Knob::mouseReleaseEvent(QMouseEvent* event) {
    RangeWidget::mouseReleaseEvent(event);
    if (!dragging_) hidePopup();
}

QString Knob::valueText() const { return ValueText ? ValueText() : QString::number(model_.Value()); }

QString Knob::toolTipText() const { return Caption.isEmpty() ? valueText() : Caption + QLatin1Char('\n') + valueText(); }

void Knob::showPopup() {
    if (!popup_) {
        // A window of its own, so that it may stand over the section's edge and the window's.
        popup_ = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        popup_->setObjectName(QStringLiteral("ValuePopup"));
        popup_->setAttribute(Qt::WA_ShowWithoutActivating);
        popup_->setAttribute(Qt::WA_TransparentForMouseEvents);
        popup_->setMargin(3);
        popup_->setStyleSheet(QStringLiteral("QLabel { background: #000000; color: #00ffff; border: 1px solid #808080; }"));
    }
    popup_->setText(valueText());
    popup_->adjustSize();
    // Above the knob, centred on it, where the pointer's hand does not cover it.
    const QPoint top = mapToGlobal(QPoint(width() / 2, 0));
    popup_->move(top.x() - popup_->width() / 2, top.y() - popup_->height() - 4);
    popup_->show();
}

void Knob::hidePopup() {
    if (popup_) popup_->hide();
}

void Knob::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    event->accept();
    const QPoint d = event->position().toPoint() - dragStart_;
    const int64_t pixels = int64_t{d.x()} - d.y();  // up and right turn it up
    const int64_t span = int64_t{model_.MaxValue()} - model_.MinValue();
    const int pixelsPerRange = dragSpan() * ((event->modifiers() & Qt::ShiftModifier) ? 10 : 1);
    // Rounded towards zero, so a twitch does not move a small-range knob.
    moveTo(dragValue_ + pixels * span / pixelsPerRange);
    showPopup();
}

}  // namespace korvane::kit
