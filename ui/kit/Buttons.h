// The speed button: a view of a SpeedButton, a plain push button, or a latching one of a group,
// red while it is down.
#pragma once

#include <functional>

#include "controls/Controls.h"
#include "ui/kit/PushWidget.h"

namespace korvane::kit {

class SpeedButtonView : public PushWidget {
public:
    // press is the user's press (for a latching button, its group's).
    SpeedButtonView(SpeedButton& model, std::function<void()> press, QWidget* parent, int width, int height);
    SpeedButton& model() { return model_; }
    // The face is red while down (a latching button's).
    bool shownRed() const { return model_.GroupIndex > 0 && model_.Down; }

protected:
    uint64_t stateKey() const override;
    void paintEvent(QPaintEvent* event) override;
    void pushed() override { press_(); }

private:
    SpeedButton& model_;
    std::function<void()> press_;
};

}  // namespace korvane::kit
