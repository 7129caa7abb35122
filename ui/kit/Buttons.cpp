#include "ui/kit/Buttons.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <string_view>

#include "ui/kit/KitStyle.h"

namespace korvane::kit {

HemisphereButton::HemisphereButton(RoundButton& model, std::function<void()> press, QWidget* parent)
    : KitWidget(parent, kSize, kSize), model_(model), press_(std::move(press)) {
    setFocusPolicy(Qt::StrongFocus);
}

uint64_t HemisphereButton::stateKey() const {
    return (uint64_t{model_.Color} << 2) | (model_.Down ? 2 : 0) | (hasFocus() ? 1 : 0);
}

void HemisphereButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    // A dome in the model's colour, lit from above while up and sunk (lit from below) while down.
    const QColor c = toQColor(model_.Color);
    QRadialGradient dome(model_.Down ? r.center() + QPointF(2, 2) : r.center() - QPointF(2, 2), r.width() * 0.7);
    dome.setColorAt(0.0, c.lighter(model_.Down ? 115 : 135));
    dome.setColorAt(1.0, c.darker(model_.Down ? 200 : 160));
    p.setPen(QPen(QColor(0, 0, 0), 1.0));
    p.setBrush(dome);
    p.drawEllipse(r);
    if (hasFocus()) {
        p.setPen(QPen(QColor(255, 255, 255, 160), 1.0, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void HemisphereButton::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    press_();
    userActed();
}

void HemisphereButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        event->accept();
        press_();
        userActed();
        return;
    }
    KitWidget::keyPressEvent(event);
}

SpeedButtonView::SpeedButtonView(SpeedButton& model, std::function<void()> press, QWidget* parent, int width,
                                 int height)
    : KitWidget(parent, width, height), model_(model), press_(std::move(press)) {
    // The focus stays where it is: a number being typed elsewhere is read as typed.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString::fromStdString(model.Caption));
}

uint64_t SpeedButtonView::stateKey() const {
    return (std::hash<std::string_view>{}(model_.Caption) << 3) | (model_.Down ? 4 : 0) | (pressing_ ? 2 : 0);
}

void SpeedButtonView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    const bool sunk = pressing_ || (model_.GroupIndex > 0 && model_.Down);
    p.fillRect(r, shownRed() ? toQColor(kRed) : QColor(192, 192, 192));
    // A raised or sunken bevel.
    p.setPen(sunk ? QColor(64, 64, 64) : QColor(255, 255, 255));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(sunk ? QColor(255, 255, 255) : QColor(64, 64, 64));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    p.setFont(textFont(11, true));
    p.setPen(QColor(0, 0, 0));
    p.drawText(rect().translated(sunk ? 1 : 0, sunk ? 1 : 0), Qt::AlignCenter, QString::fromStdString(model_.Caption));
}

void SpeedButtonView::activate() {
    press_();
    userActed();
}

void SpeedButtonView::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    pressing_ = true;
    sync();
}

void SpeedButtonView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton || !pressing_) return;
    pressing_ = false;
    if (rect().contains(event->position().toPoint())) activate();
    else sync();
}

void SpeedButtonView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        event->accept();
        activate();
        return;
    }
    KitWidget::keyPressEvent(event);
}

void SpeedButtonView::focusInEvent(QFocusEvent* event) {
    KitWidget::focusInEvent(event);
    sync();
}

void SpeedButtonView::focusOutEvent(QFocusEvent* event) {
    KitWidget::focusOutEvent(event);
    sync();
}

}  // namespace korvane::kit
