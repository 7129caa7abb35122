// The base of every kit widget. A widget is a thin view of one headless control model: it draws
// what the model holds and forwards the user's clicks, drags and keys to it. Models change from
// code too (a patch load, another window), so the window calls sync() on its views after every
// user action and from a timer; sync() repaints only what shows something new.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

namespace korvane::kit {

class KitView {
public:
    virtual ~KitView() = default;
    // Brings the widget up to date with its model.
    virtual void sync() = 0;
    // Runs after the widget has forwarded a user action to its model, so the window can bring
    // the views of everything the model's handler changed up to date.
    std::function<void()> OnUserAction;

protected:
    void userActed() {
        sync();
        if (OnUserAction) OnUserAction();
    }
};

// A painted kit widget of a fixed logical size.
class KitWidget : public QWidget, public KitView {
public:
    KitWidget(QWidget* parent, int width, int height);
    void sync() override;

protected:
    // Changes whenever what the widget shows changes; sync() compares it with the painted one.
    virtual uint64_t stateKey() const = 0;
    // Presses on a control are its own: they never reach the panel beneath it.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // A widget that draws its focus is brought up to date when the focus comes and goes.
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    uint64_t painted_ = ~uint64_t{0};
};

}  // namespace korvane::kit
