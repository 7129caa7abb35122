// The front panel window Form1: draws the panel model TForm1 with the widget kit and forwards
// every user action to it and to the main window's commands.
#pragma once

#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <vector>

#include "forms/FrontPanel.h"
#include "forms/Keyboards.h"
#include "forms/MainCommands.h"
#include "ui/WindowViews.h"
#include "ui/kit/Knob.h"
#include "ui/kit/LedDisplay.h"
#include "ui/kit/LedSwitch.h"
#include "ui/kit/ScrewPanel.h"
#include "ui/kit/Selector.h"
#include "ui/kit/StatusLine.h"

class QAction;

namespace korvane::ui {

class FrontPanel : public QMainWindow {
public:
    FrontPanel(TForm1& form, MainCommands& commands, QWidget* parent = nullptr);
    ~FrontPanel() override;

    // Brings every control's view up to date with the models.
    void syncAll();
    // After a user's action in this window: every view, then OnUserAction.
    void userActed();
    std::function<void()> OnUserAction;

    // The views, found by the names of their models ("MMWheel19", "LEDButton4", "ComboBox8",
    // "ScrewPanel10", "MMLEDLABEL1", "StatusBar1", menu items "Patchkvp1" ...).
    kit::Knob* knob(int wheel) const;
    kit::LedDisplay* display() const { return display_; }
    kit::StatusLine* statusLine() const { return status_; }
    kit::ScrewPanel* section(int index) const { return sections_[static_cast<size_t>(index)]; }
    QAction* menuItem(const char* name) const;
    QTimer& dspTimer1() { return dspTimer1_; }
    // When set and true, the close box hides the window instead of closing it.
    std::function<bool()> OnCloseHides;
    // The computer keyboard the panel plays while it has the focus (null: none).
    void setComputerKeyboard(ComputerKeyboard* keys) { computerKeys_ = keys; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildSections(QWidget* client);
    void buildMenu();
    // The knob's pop-up and tooltip name its caption and value.
    void describe(kit::Knob& knob, int wheel);

    TForm1& form_;
    MainCommands& commands_;
    WindowViews views_{[this] { userActed(); }};
    std::vector<kit::ScrewPanel*> sections_;
    kit::LedDisplay* display_ = nullptr;
    kit::StatusLine* status_ = nullptr;
    QTimer dspTimer1_;
    bool keyPreview_ = false;
    ComputerKeyboard* computerKeys_ = nullptr;
};

}  // namespace korvane::ui
