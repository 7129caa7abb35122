#include "ui/EditSteps.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>

namespace korvane::ui {

EditSteps::EditSteps(std::function<void()> commit) : commit_(std::move(commit)) {
    QCoreApplication::instance()->installEventFilter(this);
}

EditSteps::~EditSteps() { QCoreApplication::instance()->removeEventFilter(this); }

void EditSteps::actionDone() {
    if (held_) {
        pending_ = true;
        return;
    }
    commit_();
}

bool EditSteps::eventFilter(QObject* watched, QEvent* event) {
    (void)watched;
    // Every mouse event passes here, some more than once (passed on to a parent): what counts
    // is which buttons each says are down after it.
    const QEvent::Type t = event->type();
    if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick || t == QEvent::MouseButtonRelease) {
        held_ = static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton;
        if (!held_ && pending_) {
            pending_ = false;
            // After the release has reached the widget, whose handler may end the edit.
            QMetaObject::invokeMethod(this, [this] { commit_(); }, Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace korvane::ui
