// A circular push button of a group (the sequencer's directions): a view of a RoundButton,
// drawn as a hemisphere in its colour, lit while it is down. A click calls press, which presses
// it in its group (pressRoundButton) so the others come up before its handler runs.
#pragma once

#include <functional>

#include "controls/Controls.h"
#include "ui/kit/PushWidget.h"

namespace korvane::kit {

class HemisphereButton : public PushWidget {
public:
    HemisphereButton(RoundButton& model, std::function<void()> press, QWidget* parent, int size = 18);

protected:
    uint64_t stateKey() const override { return (uint64_t{model_.Color} << 1) | (model_.Down ? 1 : 0); }
    void paintEvent(QPaintEvent* event) override;
    void pushed() override {
        if (press_) press_();
    }

private:
    RoundButton& model_;
    std::function<void()> press_;
};

}  // namespace korvane::kit
