// The LED spin edit: a view of a SpinEdit, its number in LED cells with two arrow buttons beside
// them. The arrows, the wheel and the Up/Down keys count in ones (Page Up/Down in tens); typed
// digits followed by Enter set the number as typed text (the model limits it).
#pragma once

#include <string>

#include "controls/Controls.h"
#include "controls/PanelLayout.h"
#include "ui/kit/KitView.h"
#include "ui/kit/RangeKeys.h"

namespace korvane::kit {

class LedSpin : public KitWidget {
public:
    static constexpr int kArrowWidth = 13;
    // Black beside the cells inside the window, so that the last digit's right column never
    // meets the bevel (the cells' own spacing leaves it none on that side).
    static constexpr int kCellMargin = 1;

    LedSpin(SpinEdit& model, int cells, QWidget* parent);
    SpinEdit& model() { return model_; }
    // The lit dots' colour (the front panel's aqua unless set).
    void setLitColor(Rgb c) {
        lit_ = c;
        update();
    }
    QString shownText() const;

protected:
    uint64_t stateKey() const override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void moveTo(int64_t position);
    std::string cells() const;

    SpinEdit& model_;
    int cells_;
    Rgb lit_ = kLedLit;
    std::string typed_;  // digits typed since the last Enter, shown instead of the value
    WheelSteps wheel_;
};

}  // namespace korvane::kit
