// The start-up window: the application's main window, so closing it ends the application. Its
// timer creates the other windows once it has been painted, then enables "OK", which shows the
// front panel. The About command shows it again without its "Initialising" line.
#pragma once

#include <functional>
#include <string>

namespace korvane {

class TForm6 {
public:
    static constexpr int kClientWidth = 442;
    static constexpr int kClientHeight = 183;
    static constexpr int kTimer1IntervalMs = 500;
    static constexpr const char* kCaption = "Korvane";
    static constexpr const char* kProductName = "Korvane";
    static constexpr const char* kVersion = "V3.0";
    static constexpr const char* kDescription = "Virtual Sequencer/Synthesiser";
    static constexpr const char* kPlatform = "For Win95/98";
    static constexpr const char* kInitialising = "Initialising, please wait ....";
    static constexpr const char* kButton1Caption = "OK";

    bool Visible = false;
    bool Button1Enabled = false;  // until every window exists
    bool Timer1Enabled = true;
    bool InitialisingVisible = true;

    // Set by the application.
    std::function<void()> ProcessMessages;  // lets pending window messages run (the splash paints)
    std::function<void()> CreateForms;      // Form1 .. Form5, in that order
    std::function<void()> ShowForm1;
    std::function<void()> OnChange;  // visibility, button or label changed: the view follows
    std::function<void()> OnClose;   // the application ends

    void Show();
    void Hide();
    // Closing the main window ends the application.
    void Close();

    // Runs once: the timer disables itself first.
    void Timer1Timer();
    // "OK".
    void Button1Click();
    // The About command's view of it: no "Initialising" line, not a dialog.
    void showAsAbout();

private:
    void changed() {
        if (OnChange) OnChange();
    }
    bool closed_ = false;
};

}  // namespace korvane
