// Text and choice fields that are views of plain models: a text field bound to a string (read
// only, or written at every keystroke), a tick box (CheckBox) and a pair of radio buttons
// (RadioPair).
#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QWidget>
#include <string>

#include "controls/Controls.h"
#include "ui/kit/KitView.h"

namespace korvane::kit {

class EditField : public QLineEdit, public KitView {
public:
    enum class Look : uint8_t { Plain, RedOnBlack };
    // Typing writes the model.
    EditField(std::string& model, QWidget* parent, Look look = Look::Plain);
    // Shows the model; the user cannot type.
    EditField(const std::string& model, QWidget* parent, Look look = Look::Plain);
    void sync() override;

private:
    void applyLook(Look look);
    const std::string& model_;
};

class TickBox : public QCheckBox, public KitView {
public:
    TickBox(CheckBox& model, const QString& caption, QWidget* parent);
    void sync() override;

protected:
    void nextCheckState() override;

private:
    CheckBox& model_;
};

class RadioButtons : public QWidget, public KitView {
public:
    RadioButtons(RadioPair& model, const QString& first, const QString& second, QWidget* parent);
    QRadioButton& button(int i) { return *buttons_[i]; }
    void sync() override;

private:
    RadioPair& model_;
    QRadioButton* buttons_[2];
};

}  // namespace korvane::kit
