// The setup dialog Form2 "Korvane setup": draws TForm2's controls and forwards the user's
// actions to it. Modeless; "Save" and "Close" (and the close box) hide it as the model says.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "forms/SetupDialog.h"
#include "ui/WindowViews.h"
#include "ui/kit/Buttons.h"
#include "ui/kit/Fields.h"
#include "ui/kit/Selector.h"
#include "ui/kit/SpinBox.h"

namespace korvane::ui {

class SetupDialog : public QDialog {
public:
    SetupDialog(TForm2& form, QWidget* parent = nullptr);

    // Shows the dialog from the main window's "&Options": the model's Show, then the window.
    void open();
    void syncAll();
    // An error a handler raised ("Save" failing to open the sound device or a MIDI port).
    std::function<void(const std::string&)> ShowError;
    // After every user action, so other windows can follow.
    std::function<void()> OnChange;

    template <class View>
    View* view(const char* name) const {
        return findChild<View*>(QString::fromLatin1(name));
    }

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void buildPlaying();
    void run(const std::function<void()>& handler);

    TForm2& form_;
    SpeedButton save_{"Save"};
    SpeedButton close_{"Close"};
    WindowViews views_{[this] {
        syncAll();
        if (OnChange) OnChange();
    }};
};

}  // namespace korvane::ui
