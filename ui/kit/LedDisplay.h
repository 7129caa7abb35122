// The one-line LED display: a view of an LedLabel, 26 cells of 11 x 13 pixels inside a lowered
// bevel, 290 x 17 in all; lit dots aqua, unlit navy, on black. Presses on it do nothing (they do
// not reach the panel beneath).
#pragma once

#include "panel/LedLabel.h"
#include "ui/kit/KitView.h"

namespace korvane::kit {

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
