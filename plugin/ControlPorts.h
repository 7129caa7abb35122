// The plugin's control inputs: every front-panel knob, sound switch and selector, and the
// sequencer's controls, each with a stable symbol. The description file is generated from this
// list and the plugin reads its ports by it, so the two cannot drift apart.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace korvane {

class Instrument;

// Fixed port indexes; the controls follow from kFirstControlPort on, in controlPorts() order.
inline constexpr uint32_t kEventsPort = 0;
inline constexpr uint32_t kOutputPort = 1;
inline constexpr uint32_t kLatencyPort = 2;
inline constexpr uint32_t kFirstControlPort = 3;

struct ControlPort {
    enum Kind : uint8_t {
        kKnob,      // MMWheel<number>
        kSwitch,    // LEDButton<number>
        kSelector,  // ComboBox<number>
        kPlay,      // the sequencer's Play switch
        kTempo,     // the sequencer's tempo
        kMode,      // 0 "Internal", 1 "External": notes from the host only
        kFollow,    // "Follow host": the host's transport runs the sequencer
    };
    Kind kind;
    int number;
    const char* symbol;
    const char* name;
    int32_t min, max, start;
    bool toggled = false;
    // Scale-point labels for min..max, in order; empty when the control has none.
    std::vector<const char*> labels;
};

// In port order.
const std::vector<ControlPort>& controlPorts();

// A host's port value as the control's position: NaN is no value at all; anything else is
// rounded to the nearest whole number and held to the range.
std::optional<int32_t> portPosition(const ControlPort& port, float value);

// The sound control's current position in the instrument (for the sequencer's own controls,
// the state their port last set).
int32_t soundControlPosition(Instrument& k, const ControlPort& port);

// Turns a sound control (knob, switch, selector) to position through its own setter, as a user
// would: a knob clamps and runs its handler on a real change, a switch is clicked when its state
// differs, a selector's item is chosen when it differs.
void setSoundControl(Instrument& k, const ControlPort& port, int32_t position);

}  // namespace korvane
