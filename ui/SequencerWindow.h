// The sequencer window Form3: draws the sequencer model TForm3 with the widget kit, forwards
// every user action to it, and shows the tick's changes from a timer as the device plays them.
#pragma once

#include <QRect>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "forms/SequencerWindow.h"
#include "ui/kit/Buttons.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Knob.h"
#include "ui/kit/LedSpin.h"
#include "ui/kit/LedSwitch.h"
#include "ui/kit/RoundButton.h"
#include "ui/kit/ScrewPanel.h"
#include "ui/kit/Slider.h"
#include "ui/WindowViews.h"

class QMenu;

namespace korvane::ui {

class SequencerWindow : public QWidget {
public:
    // The client area: the outer 611 x 317 less a sizeable tool window's frame and small caption.
    static constexpr int kClientWidth = 603;
    static constexpr int kClientHeight = 293;
    // How often the tick's changes are looked for: smooth at the fastest tempo's 54 ms steps.
    static constexpr int kPollIntervalMs = 15;

    SequencerWindow(TForm3& form, QWidget* parent = nullptr);

    // Brings every control's view up to date with the model.
    void syncAll();
    // Runs after every user action and every change the tick made, so that other windows
    // (the front panel's Play and Show switches) follow.
    std::function<void()> OnChange;

    // The views, found by the names of their models ("MMSlider5", "Edit28", "LEDButton7",
    // "MMledspin2", "HemisphereButton3", "MMLED4" ...).
    template <class View>
    View* view(const char* name) const {
        return findChild<View*>(QString::fromLatin1(name));
    }
    QMenu* popupMenu() const { return popupMenu1_; }
    QTimer& pollTimer() { return pollTimer_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // How a control moves when the window is made larger than its client area.
    enum class Grow { None, Down, HalfDown, Taller };
    static constexpr int kRightSide = -1;  // column: the Gate and the column right of it
    struct Placed {
        QWidget* widget;
        QRect base;  // its place at the client area's own size
        int column;  // the step column (1..16) it belongs to, kRightSide, or 0 for neither
        Grow grow;
    };
    // Remembers widget's place at the client area's own size.
    void place(QWidget* widget, int column, Grow grow);

    void build();
    void changed();

    TForm3& form_;
    kit::ScrewPanel* panel_ = nullptr;
    QMenu* popupMenu1_ = nullptr;
    WindowViews views_{[this] { changed(); }};
    std::vector<Placed> placed_;
    QTimer pollTimer_;
};

}  // namespace korvane::ui
