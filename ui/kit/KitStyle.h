// Colours and fonts every kit widget draws with. The panels were designed for two Windows faces;
// Comic Neue and DejaVu Sans fill the same boxes. Sizes are in logical pixels, so a window keeps
// its layout on any screen and Qt draws it sharp at the device-pixel ratio.
#pragma once

#include <QColor>
#include <QFont>

#include "controls/Controls.h"

namespace korvane::kit {

inline QColor toQColor(Rgb c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

// The captions beside the controls (aqua on the panels) and the selectors' items.
QFont captionFont();
// Section titles (bold white).
QFont titleFont();
// Dialog texts and buttons.
QFont textFont(int pixelSize = 11, bool bold = false);

inline constexpr Rgb kCaptionColor = kAqua;
inline constexpr Rgb kTitleColor = 0xFFFFFF;
// The dark state of an LED whose lit colour is c: the same hue, dimmed.
QColor unlit(Rgb c);

}  // namespace korvane::kit
