/*
 * Binds standard Qt input widgets to models held by reference, so a model must outlive its field.
 * User input reaches the model first, then the widget is matched to the model's answer where the
 * two may differ, and OnUserAction runs last.
 */
#include "ui/kit/Fields.h"

#include <QVBoxLayout>

#include "ui/kit/KitStyle.h"

namespace korvane::kit {

EditField::EditField(std::string& model, QWidget* parent, Look look) : QLineEdit(parent), model_(model) {
    applyLook(look);
    // textEdited fires for typing but not for setText(), so sync() cannot write back to the model
    // or run OnUserAction.
    QObject::connect(this, &QLineEdit::textEdited, this, [this, &model](const QString& t) {
        model = t.toStdString();
        if (OnUserAction) OnUserAction();
    });
    sync();
}

EditField::EditField(const std::string& model, QWidget* parent, Look look) : QLineEdit(parent), model_(model) {
    applyLook(look);
    setReadOnly(true);
    setFocusPolicy(Qt::NoFocus);
    sync();
}

void EditField::applyLook(Look look) {
    if (look == Look::RedOnBlack) {
        // Three characters ("C#5") in a step column's width.
        setFont(textFont(9, true));
        setTextMargins(-1, 0, -1, 0);
        setAlignment(Qt::AlignCenter);
        setStyleSheet(QStringLiteral("QLineEdit { background: black; color: #ff0000; border: 1px solid #303030;"
                                     " padding: 0; }"));
    } else {
        setFont(textFont(11));
    }
}

void EditField::sync() {
    const QString want = QString::fromStdString(model_);
    // setText() moves the cursor to the end, so an equal text is left alone while the user types.
    if (text() != want) setText(want);
}

TickBox::TickBox(CheckBox& model, const QString& caption, QWidget* parent) : QCheckBox(caption, parent), model_(model) {
    setFont(textFont(11));
    setFocusPolicy(Qt::TabFocus);
    sync();
}

void TickBox::nextCheckState() {
    model_.click();
    sync();
    if (OnUserAction) OnUserAction();
}

void TickBox::sync() {
    if (isChecked() != model_.Checked) setChecked(model_.Checked);
}

RadioButtons::RadioButtons(RadioPair& model, const QString& first, const QString& second, QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (int i = 0; i < 2; ++i) {
        buttons_[i] = new QRadioButton(i == 0 ? first : second, this);
        buttons_[i]->setFont(textFont(11));
        // Qt's exclusive mode refuses to uncheck the checked button, which would stop sync() from
        // setting each button from the model.
        buttons_[i]->setAutoExclusive(false);
        buttons_[i]->setFocusPolicy(Qt::TabFocus);
        layout->addWidget(buttons_[i]);
        QObject::connect(buttons_[i], &QRadioButton::clicked, this, [this, i] {
            model_.click(i);
            // Qt has already toggled the button here: clicking a checked first button unchecks it,
            // and this restores it if model_.Checked(0) still holds.
            sync();
            if (OnUserAction) OnUserAction();
        });
    }
    sync();
}

void RadioButtons::sync() {
    for (int i = 0; i < 2; ++i)
        if (buttons_[i]->isChecked() != model_.Checked(i)) buttons_[i]->setChecked(model_.Checked(i));
}

}  // namespace korvane::kit
