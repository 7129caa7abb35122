/*
 * Ties a plugin port to the instrument's knob, switch or selector through its kind and number, one
 * function reading and the other turning. Positions are whole numbers, a switch being 0 or 1.
 */
#include "plugin/SoundControls.h"

#include "app/InstrumentControl.h"

namespace korvane {

int32_t soundControlPosition(const InstrumentControl& control, const ControlPort& port) {
    switch (port.kind) {
        case ControlPort::kKnob:
            return control.knob(static_cast<Knob>(port.number));
        case ControlPort::kSwitch:
            return control.switchOn(static_cast<SoundSwitch>(port.number)) ? 1 : 0;
        case ControlPort::kSelector:
            return control.selected(static_cast<Selector>(port.number));
        // Ports of the other kinds give their start position; the instrument is not asked.
        default:
            return port.start;
    }
}

void setSoundControl(InstrumentControl& control, const ControlPort& port, int32_t position) {
    switch (port.kind) {
        case ControlPort::kKnob:
            control.setKnob(static_cast<Knob>(port.number), position);
            break;
        case ControlPort::kSwitch:
            control.setSwitch(static_cast<SoundSwitch>(port.number), position != 0);
            break;
        case ControlPort::kSelector: {
            const auto selector = static_cast<Selector>(port.number);
            // A repeated value stops here, so select() runs only for a real change of item.
            if (control.selected(selector) != position) control.select(selector, position);
            break;
        }
        default:
            break;
    }
}

}  // namespace korvane
