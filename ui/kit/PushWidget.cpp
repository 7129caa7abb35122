/*
 * Turns mouse and Space events into pushes: a left press only marks the button as held, and the
 * release or the key runs push(), which calls the subclass's pushed() before reporting the user's
 * action.
 */
#include "ui/kit/PushWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace korvane::kit {

PushWidget::PushWidget(QWidget* parent, int width, int height, HeldSpace space)
    : KitWidget(parent, width, height), space_(space) {}

void PushWidget::push() {
    pushed();
    userActed();
}

void PushWidget::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    if (focusPolicy() & Qt::ClickFocus) setFocus(Qt::MouseFocusReason);
    held_ = true;
    sync();
}

void PushWidget::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton || !held_) return;
    // Cleared before push(), so code run by the push already sees the button up.
    held_ = false;
    if (rect().contains(event->position().toPoint())) push();
    else sync();
}

void PushWidget::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && (space_ == HeldSpace::Repeats || !event->isAutoRepeat())) {
        event->accept();
        push();
        return;
    }
    KitWidget::keyPressEvent(event);
}

}  // namespace korvane::kit
