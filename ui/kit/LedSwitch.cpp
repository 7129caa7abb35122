/*
 * Paints a push switch with an LED in its cap, and a separate round lamp, taking colour and state
 * from their models at each paint. The switch gets its press handling from PushWidget: held()
 * sinks the cap while the mouse is down, and the completed push clicks the model. The LED
 * therefore follows the model's state, not the press itself.
 */
#include "ui/kit/LedSwitch.h"

#include <QPainter>

#include "ui/kit/KitStyle.h"

namespace korvane::kit {

// Leaves the painter with no pen and the highlight's brush, so a caller that draws on must set its
// own.
void paintLed(QPainter& p, const QRectF& r, const QColor& fill) {
    p.setPen(QPen(QColor(0, 0, 0), 1.0));
    p.setBrush(fill);
    p.drawRoundedRect(r, 1.5, 1.5);
    // A soft highlight on the lens.
    QColor shine(255, 255, 255, 90);
    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    p.drawRoundedRect(QRectF(r.left() + 1.5, r.top() + 1.2, r.width() - 3.0, r.height() * 0.35), 1, 1);
}

// HeldSpace::Once makes a held Space click a single time; repeats would keep clicking the model
// for as long as the key is down.
LedSwitchButton::LedSwitchButton(LedSwitch& model, QWidget* parent, int width, int height)
    : PushWidget(parent, width, height, HeldSpace::Once), model_(model) {
    setFocusPolicy(Qt::StrongFocus);
}

// Packs what the painting depends on into separate bits: focus is 1, held 2, on 4, and the colour
// starts at bit 3. A switch that is on and held without focus adds 6 to its shifted colour.
// Widening before the shift keeps the colour's top bits.
uint64_t LedSwitchButton::stateKey() const {
    return (uint64_t{model_.ColorOn()} << 3) | (model_.StateOn() ? 4 : 0) | (held() ? 2 : 0) | (hasFocus() ? 1 : 0);
}

void LedSwitchButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

    // A raised cap that sinks while pressed.
    QLinearGradient face(r.topLeft(), r.bottomLeft());
    // Swapping dark and light while held makes the cap look pressed in; the LED below moves down a
    // pixel with it.
    face.setColorAt(0.0, held() ? QColor(40, 40, 40) : QColor(90, 90, 90));
    face.setColorAt(1.0, held() ? QColor(70, 70, 70) : QColor(30, 30, 30));
    p.setPen(QPen(QColor(0, 0, 0), 1.0));
    p.setBrush(face);
    p.drawRoundedRect(r, 2, 2);
    p.setPen(QPen(held() ? QColor(20, 20, 20) : QColor(150, 150, 150), 1.0));
    p.drawLine(QPointF(r.left() + 2, r.top() + 1), QPointF(r.right() - 2, r.top() + 1));

    const double ledW = r.width() * 0.55, ledH = 5.0;
    const QRectF led(r.center().x() - ledW / 2, r.top() + 4 + (held() ? 1 : 0), ledW, ledH);
    paintLed(p, led, model_.StateOn() ? toQColor(model_.ColorOn()) : unlit(model_.ColorOn()));

    if (hasFocus()) {
        p.setPen(QPen(QColor(255, 255, 255, 160), 1.0, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(2, 2, -2, -2), 1, 1);
    }
}

LedLamp::LedLamp(Led& model, QWidget* parent, int size) : KitWidget(parent, size, size), model_(model) {}

void LedLamp::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor(0, 0, 0), 1.0));
    // The bright spot sits up and left of the centre: at the default size r is 9 wide, so the
    // offset is 1.5 pixels and the radius about 6.4.
    QRadialGradient lens(r.center() - QPointF(r.width() / 6, r.height() / 6), r.width() / 1.4);
    const QColor c = toQColor(model_.Color);
    lens.setColorAt(0.0, c.lighter(150));
    lens.setColorAt(1.0, c.darker(130));
    p.setBrush(lens);
    p.drawEllipse(r);
}

}  // namespace korvane::kit
