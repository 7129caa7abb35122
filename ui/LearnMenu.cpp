/*
 * An event filter on the panel's knobs and sound switches turns a right-click or the menu key into
 * a menu for that control. targets_ maps each watched widget to its LearnTarget, which open() uses
 * to ask MidiLearn for the items. The choice goes back to MidiLearn, and the panel is then
 * synchronised to show the new state.
 */
#include "ui/LearnMenu.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>

#include "ui/FrontPanel.h"

namespace korvane::ui {

LearnMenu::LearnMenu(FrontPanel& panel, MidiLearn& learn)
    : QObject(&panel),
      panel_(panel),
      learn_(learn),
      menu_(&panel),
      escape_(QKeySequence(Qt::Key_Escape), &panel) {
    menu_.setObjectName(QStringLiteral("LearnMenu"));
    const auto watch = [this](QWidget* view, LearnTarget target) {
        // A control that the panel does not have is left out, so it gets no menu.
        if (view == nullptr) return;
        targets_[view] = target;
        view->installEventFilter(this);
    };
    for (int n = 1; n <= kWheelCount; ++n) watch(panel.knob(n), LearnTarget::knob(n));
    for (const SwitchRow& s : kSwitchRows) {
        const int n = number(s.sw);
        watch(panel.findChild<QWidget*>(QStringLiteral("LEDButton%1").arg(n)), LearnTarget::sw(n));
    }

    QObject::connect(&escape_, &QShortcut::activated, this, [this] {
        if (learn_.cancel()) panel_.syncAll();
    });
}

// Returning true keeps the event from the control itself; events of other kinds pass through
// untouched.
bool LearnMenu::eventFilter(QObject* watched, QEvent* event) {
    const auto it = targets_.find(watched);
    if (it == targets_.end()) return false;
    QPoint at;
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    } else if (event->type() == QEvent::ContextMenu) {
        // The keyboard's menu key opens it too; the mouse's own context-menu event (sent on press
        // or release, by platform) is the press already handled.
        const auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        event->accept();
        if (menuEvent->reason() != QContextMenuEvent::Keyboard) return true;
        // The menu key has no click position, so the menu opens at the control's lower left
        // corner.
        at = static_cast<QWidget*>(watched)->mapToGlobal(QPoint(0, static_cast<QWidget*>(watched)->height()));
    } else {
        return false;
    }
    event->accept();
    // A second right-click while learning only cancels.
    if (learn_.cancel())
        panel_.syncAll();
    else
        open(it->second, at);
    return true;
}

void LearnMenu::open(LearnTarget target, const QPoint& globalPos) {
    // The one menu is reused, so the previous control's items and their connections go first.
    menu_.close();
    menu_.clear();
    for (const std::string& item : learn_.menuItems(target)) {
        QAction* a = menu_.addAction(QString::fromStdString(item));
        const bool learnItem = item == MidiLearn::kLearnItem;
        // The target is captured by value: popup() returns at once, and the choice arrives after
        // open() has ended.
        QObject::connect(a, &QAction::triggered, this, [this, target, learnItem] {
            if (learnItem)
                learn_.beginLearning(target);
            else
                learn_.forget(target);
            panel_.syncAll();
        });
    }
    menu_.popup(globalPos);
}

}  // namespace korvane::ui
