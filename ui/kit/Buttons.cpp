/*
 * Paints a push button from its model's caption and state, and hands presses to the callback it
 * was given. The painting reads the model afresh each time, while stateKey() sums up what is shown
 * so that an unchanged button need not be repainted.
 */
#include "ui/kit/Buttons.h"

#include <QPainter>
#include <string_view>

#include "ui/kit/KitStyle.h"

namespace korvane::kit {

SpeedButtonView::SpeedButtonView(SpeedButton& model, std::function<void()> press, QWidget* parent, int width,
                                 int height)
    : PushWidget(parent, width, height, HeldSpace::Repeats), model_(model), press_(std::move(press)) {
    // The focus stays where it is: a number being typed elsewhere is read as typed.
    setFocusPolicy(Qt::NoFocus);
    // The caption is only painted, so assistive tools need it as a name.
    setAccessibleName(QString::fromStdString(model.Caption));
}

uint64_t SpeedButtonView::stateKey() const {
    // The shift frees three low bits: down alone sets 4, down and held 6. Bit 0 stays clear, so
    // the key never equals the all-ones value painted_ starts with.
    return (std::hash<std::string_view>{}(model_.Caption) << 3) | (model_.Down ? 4 : 0) | (held() ? 2 : 0);
}

void SpeedButtonView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    // A plain button sinks only while held; a grouped one also stays sunk while down.
    const bool sunk = held() || (model_.GroupIndex > 0 && model_.Down);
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

}  // namespace korvane::kit
