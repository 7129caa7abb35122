// The rotary knob: a view of a RangeControl, 25 x 25 with a red handle. Dragging up or right
// turns it up, the wheel and the arrow keys step it; Page Up/Down take ten steps, Home and End
// go to the ends, and Shift makes every move fine (one position at a time). While it has the
// focus these keys are the knob's, even where the window gives them to a menu command.
#pragma once

#include "ui/kit/RangeWidget.h"

namespace korvane::kit {

class Knob : public RangeWidget {
public:
    static constexpr int kSize = 25;
    // The handle's travel, from the lowest to the highest position, in degrees.
    static constexpr double kSweepDegrees = 270.0;

    Knob(RangeControl& model, QWidget* parent);

    // The drag distance in pixels that covers the whole range.
    int dragSpan() const;
    // The handle's angle for a position, in degrees clockwise from straight up.
    double handleAngle(int32_t position) const;

protected:
    bool event(QEvent* event) override;
    uint64_t stateKey() const override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPoint dragStart_;
    int32_t dragValue_ = 0;
};

}  // namespace korvane::kit
