// What a knob and a slider share as views of a RangeControl: a position moved by the wheel and
// the keys (RangeKeys' rules), clamped into the range by the model's own setter, and a drag that
// ends with the left button.
#pragma once

#include "controls/Controls.h"
#include "ui/kit/KitView.h"
#include "ui/kit/RangeKeys.h"

namespace korvane::kit {

class RangeWidget : public KitWidget {
public:
    RangeControl& model() { return model_; }
    // One step of the wheel or an arrow key: a hundredth of the range, at least one position.
    int32_t step() const { return rangeStep(model_); }

protected:
    RangeWidget(RangeControl& model, QWidget* parent, int width, int height);
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Clamped into the range and set through the model, as the user's own move.
    void moveTo(int64_t position);

    RangeControl& model_;
    bool dragging_ = false;

private:
    WheelSteps wheel_;
};

}  // namespace korvane::kit
