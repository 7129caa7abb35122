// The plugin's sound ports on the instrument, through its control API: read and turned as a
// user would turn them.
#pragma once

#include <cstdint>

#include "plugin/ControlPorts.h"

namespace korvane {

class InstrumentControl;

// The sound control's current position in the instrument (for the sequencer's own controls,
// the state their port last set).
int32_t soundControlPosition(const InstrumentControl& control, const ControlPort& port);

// Turns a sound control (knob, switch, selector) to position, as a user would: a knob clamps and
// computes its parameter on a real change, a switch is set, a selector's item is chosen when it
// differs.
void setSoundControl(InstrumentControl& control, const ControlPort& port, int32_t position);

}  // namespace korvane
