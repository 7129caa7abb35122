// A drop-down list that takes no free text: a view of a ComboBox. Its items, choice and colours
// are the model's; a choice goes to the model's change handler, and the keyboard focus arriving
// and leaving to its enter and exit handlers (which recolour it).
#pragma once

#include <QComboBox>

#include "controls/Controls.h"
#include "ui/kit/KitView.h"

namespace korvane::kit {

class Selector : public QComboBox, public KitView {
public:
    Selector(ComboBox& model, QWidget* parent);
    ComboBox& model() { return model_; }
    void sync() override;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void loadItems();
    void applyColors();

    ComboBox& model_;
    std::vector<std::string> shownItems_;
    Rgb shownColor_ = ~Rgb{0}, shownFont_ = ~Rgb{0};
};

}  // namespace korvane::kit
