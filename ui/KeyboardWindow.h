// The keyboard window "Korvane keyboard": a strip of two octaves played with the mouse (a press
// near a key's top plays softly, near its bottom loudly; a drag moves from key to key), with
// buttons that move it by octaves. While it has the focus the computer keyboard plays too.
#pragma once

#include <QWidget>

#include "forms/Keyboards.h"

class QLabel;

namespace korvane::ui {

// The keys themselves: 15 white keys and 10 black ones, the key down drawn pressed.
class KeyboardStripView : public QWidget {
public:
    static constexpr int kWhiteWidth = 24, kHeight = 96, kBlackWidth = 14, kBlackHeight = 58;

    KeyboardStripView(KeyboardStrip& strip, QWidget* parent);
    // The strip's key index under a point, or -1; and how far down the key the point is (0..1).
    int keyAt(QPoint p) const;
    // The middle of a key, where a press plays at a middle velocity.
    QPoint centreOf(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    static bool isBlack(int index);
    QRect keyRect(int index) const;
    void play(QPoint p);

    KeyboardStrip& strip_;
};

class KeyboardWindow : public QWidget {
public:
    KeyboardWindow(KeyboardStrip& strip, ComputerKeyboard& keys, QWidget* parent = nullptr);

    KeyboardStripView* stripView() const { return view_; }
    // "C3 - C5": the strip's range.
    QString rangeText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void shift(int octaves);

    KeyboardStrip& strip_;
    ComputerKeyboard& keys_;
    KeyboardStripView* view_ = nullptr;
    QLabel* range_ = nullptr;
};

// A computer key the panel or the keyboard window took for the keyboard (true: nothing else
// takes it). Left and Right shift the octave; keys with Ctrl, Alt or Meta are left alone.
bool playComputerKey(ComputerKeyboard& keys, const QKeyEvent& event);

}  // namespace korvane::ui
