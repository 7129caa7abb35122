/*
 * Draws a dome whose shading follows the model's Down flag, not the mouse, so it lights up only
 * when the model changes. A push goes to the press callback, and a push without one leaves the
 * model alone.
 */
#include "ui/kit/RoundButton.h"

#include <QPainter>

#include "ui/kit/KitStyle.h"

namespace korvane::kit {

HemisphereButton::HemisphereButton(RoundButton& model, std::function<void()> press, QWidget* parent, int size)
    : PushWidget(parent, size, size, HeldSpace::Repeats), model_(model), press_(std::move(press)) {
    setFocusPolicy(Qt::StrongFocus);
}

void HemisphereButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QColor base = toQColor(model_.Color);
    // Lit from the upper left; a button that is down glows in a lighter shade of its colour.
    QRadialGradient dome(r.center() - QPointF(r.width() / 5, r.height() / 5), r.width() * 0.7);
    // The factors are percentages: lighter(220) more than doubles the brightness and darker(200)
    // halves it, so a raised button fades to a dim rim while one that is down keeps its full
    // colour there.
    dome.setColorAt(0.0, model_.Down ? base.lighter(220) : base.lighter(130));
    dome.setColorAt(1.0, model_.Down ? base : base.darker(200));
    p.setPen(QPen(QColor(0, 0, 0), 1.0));
    p.setBrush(dome);
    p.drawEllipse(r);
    if (hasFocus()) {
        p.setPen(QPen(QColor(255, 255, 255, 160), 1.0, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(r.adjusted(2, 2, -2, -2));
    }
}

}  // namespace korvane::kit
