/*
 * Routes wheel and key input through the RangeKeys rules and hands any resulting target to moveTo,
 * which sets the model first and then calls userActed. A subclass starts a drag by setting
 * dragging_, and the left button's release here ends it.
 */
#include "ui/kit/RangeWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>

namespace korvane::kit {

RangeWidget::RangeWidget(RangeControl& model, QWidget* parent, int width, int height)
    : KitWidget(parent, width, height), model_(model) {
    setFocusPolicy(Qt::StrongFocus);
}

void RangeWidget::moveTo(int64_t position) {
    // Clamping comes before the cast, since a 64-bit target beyond int32_t would not survive
    // narrowing. In a range of 0 to 100, a target of 105 becomes 100.
    model_.setValue(static_cast<int32_t>(std::clamp<int64_t>(position, model_.MinValue(), model_.MaxValue())));
    userActed();
}

void RangeWidget::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton) dragging_ = false;
}

void RangeWidget::wheelEvent(QWheelEvent* event) {
    event->accept();
    if (const auto to = wheel_.position(model_, *event)) moveTo(*to);
}

void RangeWidget::keyPressEvent(QKeyEvent* event) {
    const auto to = keyedPosition(model_, *event);
    if (!to) {
        // A key with no target goes to the base class, so it is not swallowed here.
        KitWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    moveTo(*to);
}

}  // namespace korvane::kit
