/*
 * Keeps a combo box in step with its model in both directions. sync pulls items, index and colours
 * from the model, using remembered copies to skip lists and colours that have not changed. User
 * choices and focus changes go the other way, into the model first and then to userActed.
 */
#include "ui/kit/Selector.h"

#include <QFocusEvent>
#include <QMouseEvent>

#include "ui/kit/KitStyle.h"

namespace korvane::kit {

Selector::Selector(ComboBox& model, QWidget* parent) : QComboBox(parent), model_(model) {
    setEditable(false);
    setFont(captionFont());
    setFocusPolicy(Qt::StrongFocus);
    // The fusion look takes the palette's colours, whatever the desktop's style.
    setStyleSheet(QString());
    sync();
    // activated is emitted for a choice made by the user and not for setCurrentIndex, so sync
    // cannot feed its own update back into the model.
    QObject::connect(this, &QComboBox::activated, this, [this](int index) {
        model_.choose(index);
        userActed();
    });
}

void Selector::loadItems() {
    if (shownItems_ == model_.Items) return;
    shownItems_ = model_.Items;
    // Clearing and refilling move the current index, to -1 and then to the first item added, and
    // the blocker keeps those passing values from listeners.
    const QSignalBlocker quiet(this);
    clear();
    for (const std::string& item : model_.Items) addItem(QString::fromStdString(item));
}

void Selector::applyColors() {
    if (shownColor_ == model_.Color && shownFont_ == model_.FontColor) return;
    shownColor_ = model_.Color;
    shownFont_ = model_.FontColor;
    const QString bg = toQColor(model_.Color).name(), fg = toQColor(model_.FontColor).name();
    setStyleSheet(QStringLiteral("QComboBox { background: %1; color: %2; border: 1px solid #303030; padding: 0 2px; }"
                                 "QComboBox QAbstractItemView { background: %1; color: %2; "
                                 "selection-background-color: #808080; }")
                      .arg(bg, fg));
}

void Selector::sync() {
    loadItems();
    // Compared after loadItems, because a refill has just changed the widget's index and the
    // model's choice must be put back.
    if (currentIndex() != model_.ItemIndex()) {
        const QSignalBlocker quiet(this);
        setCurrentIndex(model_.ItemIndex());
    }
    applyColors();
}

void Selector::focusInEvent(QFocusEvent* event) {
    QComboBox::focusInEvent(event);
    // Closing the open list returns the focus with this reason. Since opening it did not count as
    // leaving, its return must not run enter again.
    if (event->reason() == Qt::PopupFocusReason) return;
    model_.enter();
    userActed();
}

void Selector::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    // The open list takes the focus for a moment; that is no exit.
    if (event->reason() == Qt::PopupFocusReason) return;
    model_.exit();
    userActed();
}

void Selector::mousePressEvent(QMouseEvent* event) {
    QComboBox::mousePressEvent(event);
    // Set after the base class has run, so its handling cannot leave the press unaccepted and let
    // it reach the parent.
    event->accept();
}

}  // namespace korvane::kit
