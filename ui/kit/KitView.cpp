/*
 * Turns state changes into repaints: sync() compares the subclass's stateKey() with the last one
 * seen and schedules a paint only when they differ.
 */
#include "ui/kit/KitView.h"

#include <QMouseEvent>

namespace korvane::kit {

KitWidget::KitWidget(QWidget* parent, int width, int height) : QWidget(parent) {
    setFixedSize(width, height);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void KitWidget::sync() {
    const uint64_t key = stateKey();
    // painted_ starts with all bits set, so a first key of 0 still schedules a paint.
    if (key == painted_) return;
    painted_ = key;
    update();
}

void KitWidget::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    sync();
}

void KitWidget::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    sync();
}

void KitWidget::mousePressEvent(QMouseEvent* event) { event->accept(); }
void KitWidget::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

}  // namespace korvane::kit
