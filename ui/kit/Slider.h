// A vertical slider: a view of a RangeControl. Dragging the thumb, the wheel and the arrow keys
// move it as the knob's do (Page Up/Down ten steps, Home/End the ends, Shift one position).
#pragma once

#include "ui/kit/RangeWidget.h"

namespace korvane::kit {

class Slider : public RangeWidget {
public:
    static constexpr int kThumbHeight = 9;

    // maxAtTop: the highest position at the top (a fader); otherwise the lowest.
    Slider(RangeControl& model, QWidget* parent, int width, int height, bool maxAtTop = true);
    // The thumb's top edge for a position, in pixels from the widget's top.
    int thumbTop(int32_t position) const;

protected:
    uint64_t stateKey() const override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int32_t positionAt(int y) const;

    bool maxAtTop_;
    int grabOffset_ = 0;
};

}  // namespace korvane::kit
