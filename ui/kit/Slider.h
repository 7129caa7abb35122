// A vertical slider: a view of a RangeControl. Dragging the thumb, the wheel and the arrow keys
// move it as the knob's do (Page Up/Down ten steps, Home/End the ends, Shift one position).
#pragma once

#include "controls/Controls.h"
#include "ui/kit/KitView.h"
#include "ui/kit/RangeKeys.h"

namespace korvane::kit {

class Slider : public KitWidget {
public:
    static constexpr int kThumbHeight = 9;

    // maxAtTop: the highest position at the top (a fader); otherwise the lowest.
    Slider(RangeControl& model, QWidget* parent, int width, int height, bool maxAtTop = true);
    RangeControl& model() { return model_; }
    int32_t step() const;
    // The thumb's top edge for a position, in pixels from the widget's top.
    int thumbTop(int32_t position) const;

protected:
    uint64_t stateKey() const override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void moveTo(int64_t position);
    int32_t positionAt(int y) const;

    RangeControl& model_;
    bool maxAtTop_;
    bool dragging_ = false;
    int grabOffset_ = 0;
    WheelSteps wheel_;
};

}  // namespace korvane::kit
