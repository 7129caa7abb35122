// The one-line LED display: a view of an LedLabel, 26 cells of 11 x 13 pixels inside a lowered
// bevel, 290 x 17 in all; lit dots aqua, unlit navy, on black. Presses on it do nothing (they do
// not reach the panel beneath).
#pragma once

#include <string>
#include <string_view>

#include "controls/LedLabel.h"
#include "controls/PanelLayout.h"
#include "ui/kit/KitView.h"

class QPainter;

namespace korvane::kit {

// Draws text in LED cells of 11 x 13 from (left, top): one character a cell, lit dots aqua, unlit
// navy (or lit in another colour, unlit its dim form); a character without a glyph is a blank cell.
void paintLedCells(QPainter& p, int left, int top, std::string_view cells, Rgb litColor = kLedLit);
// Black inside a lowered bevel of two pixels.
void paintLedWindow(QPainter& p, const QRect& r);

class LedDisplay : public KitWidget {
public:
    static constexpr int kBevel = 2;

    LedDisplay(LedLabel& model, QWidget* parent);
    // The cells as shown, for tests and accessibility.
    QString shownText() const;

protected:
    uint64_t stateKey() const override;
    void paintEvent(QPaintEvent* event) override;

private:
    LedLabel& model_;
};

}  // namespace korvane::kit

namespace korvane::kit {

// A short LED readout (a step's note or octave, a spin's number): a view of a string, in as many
// cells as fit, right-aligned when asked, inside the same lowered bevel.
class LedText : public KitWidget {
public:
    LedText(const std::string& text, int cells, QWidget* parent, bool alignRight = false);
    QString shownText() const;

protected:
    uint64_t stateKey() const override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::string cells() const;
    const std::string& text_;
    int cells_;
    bool right_;
};

}  // namespace korvane::kit
