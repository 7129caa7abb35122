// A number field with up and down arrows: a view of a SpinEdit (the sequencer's, red digits on
// black, each keystroke read at once and limited to the range) or of a NumberField (the setup
// dialog's, black on white, read as typed until the focus leaves it). The arrows and the Up and
// Down keys step the value by one.
#pragma once

#include <QWidget>
#include <functional>

#include "controls/Controls.h"
#include "ui/kit/KitView.h"

class QLineEdit;

namespace korvane::kit {

class SpinBox : public QWidget, public KitView {
public:
    static constexpr int kArrowWidth = 13;

    SpinBox(SpinEdit& model, QWidget* parent, int width, int height);
    SpinBox(NumberField& model, QWidget* parent, int width, int height);
    // The field outlives this part of the widget; its focus leaving must not reach here.
    ~SpinBox() override;
    // Arrows only: typing is refused.
    void setTypingAllowed(bool allowed);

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
    SpinBox(QWidget* parent, int width, int height, bool led);
    void stepBy(int delta);

    QLineEdit* edit_;
    bool led_;
    // The model's side: its value, its text when the user is not typing, and what typing,
    // stepping and leaving do.
    std::function<int32_t()> value_;
    std::function<QString()> shown_;
    std::function<void(const QString&)> typed_;
    std::function<void(int32_t)> set_;
    std::function<void()> left_;
};

}  // namespace korvane::kit
