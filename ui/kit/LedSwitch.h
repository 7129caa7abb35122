// The LED push switch: a view of an LedSwitch, a small dark button with its LED lit in the
// switch's colour while it is on. A click (or Space) goes to the model, whose handler sees the
// state from before the click.
#pragma once

#include <QColor>
#include <QRectF>

#include "controls/Controls.h"
#include "ui/kit/PushWidget.h"

class QPainter;

namespace korvane::kit {

class LedSwitchButton : public PushWidget {
public:
    static constexpr int kWidth = 24;
    static constexpr int kHeight = 20;

    LedSwitchButton(LedSwitch& model, QWidget* parent, int width = kWidth, int height = kHeight);
    LedSwitch& model() { return model_; }

protected:
    uint64_t stateKey() const override;
    void paintEvent(QPaintEvent* event) override;
    void pushed() override { model_.click(); }

private:
    LedSwitch& model_;
};

// A single LED of a settable colour (the model's Color).
class LedLamp : public KitWidget {
public:
    LedLamp(Led& model, QWidget* parent, int size = 10);

protected:
    uint64_t stateKey() const override { return model_.Color; }
    void paintEvent(QPaintEvent* event) override;

private:
    Led& model_;
};

// Draws an LED of colour fill in r: a lens with a highlight.
void paintLed(QPainter& p, const QRectF& r, const QColor& fill);

}  // namespace korvane::kit
