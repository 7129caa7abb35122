// The plugin's control inputs: every front-panel knob, sound switch and selector, and the
// sequencer's controls, each with a stable symbol. The description file is generated from this
// list and the plugin reads its ports by it, so the two cannot drift apart.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "engine/Knobs.h"

namespace korvane {

// Fixed port indexes; the controls follow from kFirstControlPort on, in controlPorts() order.
inline constexpr uint32_t kEventsPort = 0;
inline constexpr uint32_t kOutputPort = 1;
inline constexpr uint32_t kLatencyPort = 2;
inline constexpr uint32_t kFirstControlPort = 3;

// The most the latency port reports: the delay of the converter at the highest rate the
// plugin accepts, with room (a test measures it at every rate).
inline constexpr uint32_t kMaxLatency = 1 << 19;

// The panel sections, as host groups: symbol and name.
struct PortGroup {
    const char* symbol;
    const char* name;
};
const std::vector<PortGroup>& portGroups();

struct ControlPort {
    enum Kind : uint8_t {
        kKnob,      // MMWheel<number>
        kSwitch,    // LEDButton<number>
        kSelector,  // ComboBox<number>
        kPlay,      // the sequencer's Play switch
        kTempo,     // the sequencer's tempo
        kMode,      // 0 "Internal", 1 "External": notes from the host only
        kFollow,    // while playing, the host's transport runs the sequencer
        kTuning,    // 0 "Equal temperament", 1 "Korvane table", 2 "Scala file"
        kBendRange,  // semitones at either end of the pitch wheel
        kChannel,    // 0 every channel, 1..16 that one
        kVelocityVolume,  // % of the volume a soft note loses
        kVelocityFilter,  // % of the filter envelope's depth a soft note loses
    };
    Kind kind;
    int number;
    const char* symbol;
    const char* name;
    int32_t min, max, start;
    bool toggled = false;
    // Scale-point labels for min..max, in order; empty when the control has none.
    std::vector<const char*> labels;
    // How hosts present it: the panel section it sits in, and its unit (kNoUnit: none).
    const char* group = nullptr;
    PortUnit unit = kNoUnit;
    // Positions worth a mark on a host's scale (the time and rate knobs, whose positions are
    // the logarithms of what they set); and whether a logarithmic scale suits the position.
    std::vector<std::pair<int32_t, const char*>> marks = {};
    bool logarithmic = false;
};

// In port order.
const std::vector<ControlPort>& controlPorts();

// The output port that tells the host (and the plugin's window) which files are loaded; it
// follows the controls.
uint32_t notifyPortIndex();
// The output control port with the sequencer's lit step (1..16; 0 while it stands): after notify.
uint32_t stepPortIndex();

// A host's port value as the control's position: NaN is no value at all; anything else is
// rounded to the nearest whole number and held to the range.
std::optional<int32_t> portPosition(const ControlPort& port, float value);

}  // namespace korvane
