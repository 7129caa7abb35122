// The start-up window Form6: draws the splash model TForm6 (its product texts, the
// "Initialising" line and "OK") and runs its timer.
#pragma once

#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "forms/StartupWindow.h"

namespace korvane::ui {

class Splash : public QWidget {
public:
    explicit Splash(TForm6& model);
    QPushButton& okButton() { return *ok_; }
    QTimer& timer1() { return timer1_; }
    // Follows the model's visibility, button and label.
    void sync();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    TForm6& model_;
    QPushButton* ok_;
    QTimer timer1_;
};

}  // namespace korvane::ui
