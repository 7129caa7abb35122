// The push-button behaviour of a kit widget: a left press holds it down (and gives it the focus
// if it takes the focus on clicks), a release over it pushes it and a release elsewhere takes
// the press back, as with any push button; Space pushes it at once.
#pragma once

#include "ui/kit/KitView.h"

namespace korvane::kit {

class PushWidget : public KitWidget {
protected:
    // Whether a held Space key pushes again with every repeat or only once.
    enum class HeldSpace { Repeats, Once };

    PushWidget(QWidget* parent, int width, int height, HeldSpace space);
    // The push, forwarded to the model; every view is brought up to date after it.
    virtual void pushed() = 0;
    // Down under a left press not yet released (a widget that shows it sinks).
    bool held() const { return held_; }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void push();

    HeldSpace space_;
    bool held_ = false;
};

}  // namespace korvane::kit
