// A vertical slider: a view of a RangeControl, its highest position at the top. Dragging moves
// the thumb; the wheel and the arrow keys step it (Page Up/Down ten steps, Home/End the ends).
#pragma once

#include "controls/Controls.h"
#include "ui/kit/KitView.h"

namespace korvane::kit {

class VerticalSlider : public KitWidget {
public:
    static constexpr int kThumbHeight = 9;

    VerticalSlider(RangeControl& model, QWidget* parent, int width, int height);
    RangeControl& model() { return model_; }

    // One step of the wheel or an arrow key: a hundredth of the range, at least one position.
    int32_t step() const;
    // The position a point at height y (in the widget) stands for.
    int32_t positionAt(int y) const;
    // The thumb's centre for a position.
    int thumbCentre(int32_t position) const;

protected:
    uint64_t stateKey() const override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void moveTo(int64_t position);
    int travel() const { return height() - kThumbHeight; }

    RangeControl& model_;
    bool dragging_ = false;
    int wheelRemainder_ = 0;
};

}  // namespace korvane::kit
