/*
 * Sets the controls one relaxed store at a time, so a concurrent reader can see a partial reset.
 */
#include "engine/PanelPositions.h"

namespace korvane {

PanelPositions::PanelPositions() { reset(); }

void PanelPositions::reset() {
    for (int n = 0; n <= kWheelCount; ++n) MMWheel[n] = kKnobRows[n].start;
    LEDButton2 = false;
    LEDButton17 = false;
    LEDButton23 = false;
    GateSlider1 = 16384;
    RadioButton1 = true;
}

}  // namespace korvane
