// A number field with up and down arrows: a view of a NumberField (the setup dialog's), read as
// typed until the focus leaves it or Enter is pressed. The arrows, the wheel and the Up and Down
// keys step the value by one.
#pragma once

#include <QWidget>

#include "controls/Controls.h"
#include "ui/kit/KitView.h"

class QLineEdit;

namespace korvane::kit {

class SpinBox : public QWidget, public KitView {
public:
    static constexpr int kArrowWidth = 13;

    SpinBox(NumberField& model, QWidget* parent, int width, int height);
    // The field outlives this part of the widget; its focus leaving must not reach here.
    ~SpinBox() override;

    QLineEdit& edit() { return *edit_; }
    // What the field shows.
    QString text() const;
    void sync() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stepBy(int delta);
    void left();

    NumberField& model_;
    QLineEdit* edit_;
};

}  // namespace korvane::kit
