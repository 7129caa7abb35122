// The rotary knob: a view of a RangeControl, 25 x 25 with a red handle. Dragging up or right
// turns it up, the wheel and the arrow keys step it; Page Up/Down take ten steps, Home and End
// go to the ends, and Shift makes every move fine (one position at a time). While it has the
// focus these keys are the knob's, even where the window gives them to a menu command.
#pragma once

#include <QLabel>
#include <QPointer>
#include <functional>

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

    // What the knob shows of its value: in a small pop-up beside it while it is dragged, and
    // under its caption in the tooltip on hover. Unset, the plain position.
    std::function<QString()> ValueText;
    QString Caption;
    QString valueText() const;
    QString toolTipText() const;
    // The pop-up, while a drag is under way (null otherwise).
    QLabel* valuePopup() const { return popup_.data(); }

protected:
    bool event(QEvent* event) override;
    uint64_t stateKey() const override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showPopup();
    void hidePopup();

    QPointer<QLabel> popup_;
    QPoint dragStart_;
    int32_t dragValue_ = 0;
};

}  // namespace korvane::kit
