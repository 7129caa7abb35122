// The recording dialog Form4 "Korvane - HD Recording": draws TForm4's controls, forwards the
// user's clicks to it and runs its Timer1. Modeless and on top of the other windows.
#pragma once

#include <QDialog>
#include <QTimer>
#include <functional>

#include "forms/RecordingDialog.h"
#include "ui/kit/Buttons.h"
#include "ui/kit/Fields.h"
#include "ui/WindowViews.h"

namespace korvane::ui {

class RecordingDialog : public QDialog {
public:
    RecordingDialog(TForm4& form, QWidget* parent = nullptr);

    // Shows the dialog from the main window's "&Record to wav".
    void open();
    void syncAll();
    // After every user action and Timer1, so other windows (the Play switches) follow.
    std::function<void()> OnChange;

    template <class View>
    View* view(const char* name) const {
        return findChild<View*>(QString::fromLatin1(name));
    }
    QTimer& timer1() { return timer1_; }

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void changed();

    TForm4& form_;
    WindowViews views_{[this] { changed(); }};
    QTimer timer1_;
};

}  // namespace korvane::ui
