// How a range control (knob, slider, spin) follows the wheel and the keys: one step is a
// hundredth of the range, at least one position; Page Up/Down take ten steps, Home and End go to
// the ends, and Shift makes every step a single position. Keys held with Ctrl, Alt or Meta are
// never a range control's: they are the window's commands (Ctrl+Page Down is "Next patch").
#pragma once

#include <cstdint>
#include <optional>

#include "controls/Controls.h"

class QKeyEvent;
class QWheelEvent;

namespace korvane::kit {

int32_t rangeStep(const RangeControl& model);

// The position a key moves to; nothing for a key that moves nothing. step replaces the
// hundredth of the range when it is not 0 (a spin edit counts in ones).
std::optional<int64_t> keyedPosition(const RangeControl& model, const QKeyEvent& event, int32_t step = 0);

// Whole notches of the wheel; a fine wheel's parts are summed until they make one.
class WheelSteps {
public:
    std::optional<int64_t> position(const RangeControl& model, const QWheelEvent& event, int32_t step = 0);

private:
    int remainder_ = 0;
};

}  // namespace korvane::kit
