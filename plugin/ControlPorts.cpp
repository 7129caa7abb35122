/*
 * Builds the list of control ports from the panel's knob, switch and selector rows, and adds the
 * sequencer's and playing settings. makePorts fixes the order, and a port's place in that list
 * decides its index; the notify and step ports come after the last control. The port and group
 * lists are each built on the first call and kept, so references to them stay valid while the
 * program runs. portPosition goes the other way, from a host's float to a position within a port's
 * range.
 */
#include "plugin/ControlPorts.h"

#include <cmath>
#include <iterator>
#include <string>

#include "controls/PanelLayout.h"
#include "sequencer/SeqStore.h"
#include "midi/PlayingOptions.h"

namespace korvane {

namespace {

const char* const kModeLabels[] = {"Internal", "External"};
// This order is the port's own and differs from TuningKind, where the Korvane table is 0 and equal
// temperament 1. A port value must therefore be translated, not cast.
const char* const kTuningLabels[] = {"Equal temperament", "Korvane table", "Scala file"};
// The place in the array is the port value: 17 labels give the range 0..16, with "Omni" at 0 and
// channel 16 at 16.
const char* const kChannelLabels[] = {"Omni", "1", "2",  "3",  "4",  "5",  "6",  "7",  "8",
                                      "9",    "10", "11", "12", "13", "14", "15", "16"};

// The port groups of the panel's sections, in Section order.
constexpr const char* kSectionGroups[kSectionCount] = {"osc1",     "osc2", "mixer", "vol_env", "filt_env", "lfo1",
                                                       "lfo2",     "filter", "delay", "matrix",  "global"};

// The braces here and in the helpers below fill ControlPort's fields by position, so a field
// inserted in the middle of the struct would shift the values after it.
ControlPort knob(Knob k) {
    const KnobRow& r = knobRow(k);
    ControlPort p{ControlPort::kKnob, number(k), r.symbol, r.name, r.min, r.max, r.start, false, {},
                  kSectionGroups[sectionIndex(r.place.section)], r.unit};
    // Knobs whose positions name a choice (the waveforms, the filter type) list those names.
    if (r.message.kind == KnobMessage::kNamed)
        for (int32_t v = r.min; v <= r.max; ++v) p.labels.push_back(r.message.names[v - r.min]);
    // The time and rate knobs' positions are the logarithms of what they set: marks show that.
    switch (r.law) {
        case KnobLaw::kStageTime:
            // The marks follow 10^(position / 1000) ms: 500 gives 3.16, shown as 3.2, and 3000
            // gives 1000 ms.
            p.marks = {{500, "3.2 ms"}, {1000, "10 ms"}, {2000, "100 ms"}, {3000, "1 s"}};
            break;
        case KnobLaw::kLfoRate:
            // These follow 0.1 x 10^(position / 1000) Hz, so 1000 positions make the rate ten
            // times faster.
            p.marks = {{0, "0.1 Hz"}, {1000, "1 Hz"}, {2000, "10 Hz"}};
            break;
        case KnobLaw::kLogarithmic:
            p.logarithmic = true;
            break;
        case KnobLaw::kLinear:
            break;
    }
    return p;
}

ControlPort toggle(ControlPort::Kind kind, int number, const char* symbol, const char* name, int32_t start,
                   const char* group) {
    ControlPort p{kind, number, symbol, name, 0, 1, start, true, {}, group, kNoUnit};
    return p;
}

ControlPort soundSwitch(SoundSwitch s) {
    const SwitchRow& r = switchRow(s);
    return toggle(ControlPort::kSwitch, number(s), r.symbol, r.name, 0, kSectionGroups[sectionIndex(r.section)]);
}

ControlPort selector(Selector s) {
    // The pointer is dereferenced at once, so every Selector needs its row in the table.
    const SelectorRow& r = *selectorRow(number(s));
    ControlPort p{ControlPort::kSelector, r.combo, r.symbol, r.name, 0, static_cast<int32_t>(r.items.size()) - 1, 0,
                  false, {}, kSectionGroups[sectionIndex(Section::Matrix)], kNoUnit};
    p.labels.assign(r.items.begin(), r.items.end());
    return p;
}

ControlPort choice(ControlPort::Kind kind, const char* symbol, const char* name, const char* group,
                   std::vector<const char*> labels) {
    // Initialisers in braces are evaluated from left to right, so labels.size() is read before
    // labels is moved from. Two labels give the range 0..1.
    ControlPort p{kind, 0, symbol, name, 0, static_cast<int32_t>(labels.size()) - 1, 0, false, std::move(labels),
                  group, kNoUnit};
    return p;
}

// New ports go at the end: a session stores the ports in this order.
std::vector<ControlPort> makePorts() {
    using P = ControlPort;
    // The order of the Knob, SoundSwitch and Selector enums plays no part in the port indexes.
    // Inserting or moving an entry here shifts every port after it; even one added at the end
    // moves the notify and step ports, whose indexes come from the list's size.
    std::vector<ControlPort> v = {
        knob(Knob::Osc1Wave),
        knob(Knob::Osc1Octave),
        knob(Knob::Osc1Semitone),
        knob(Knob::Osc1Detune),
        knob(Knob::Osc1PulseWidth),
        knob(Knob::Osc2Wave),
        knob(Knob::Osc2Octave),
        knob(Knob::Osc2Semitone),
        knob(Knob::Osc2Detune),
        knob(Knob::Osc2PulseWidth),
        knob(Knob::OscMix),
        knob(Knob::RingMod),
        knob(Knob::Noise),
        knob(Knob::VolAttack),
        knob(Knob::VolDecay),
        knob(Knob::VolSustain),
        knob(Knob::VolRelease),
        knob(Knob::FiltAttack),
        knob(Knob::FiltDecay),
        knob(Knob::FiltSustain),
        knob(Knob::FiltRelease),
        knob(Knob::Lfo1Wave),
        knob(Knob::Lfo1Rate),
        soundSwitch(SoundSwitch::Lfo1Retrigger),
        knob(Knob::Lfo2Wave),
        knob(Knob::Lfo2Rate),
        soundSwitch(SoundSwitch::Lfo2Retrigger),
        knob(Knob::FilterType),
        knob(Knob::Cutoff),
        knob(Knob::Resonance),
        knob(Knob::EnvMod),
        knob(Knob::KeyTrack),
        knob(Knob::DelayTime),
        knob(Knob::DelayDepth),
        knob(Knob::DelayDamping),
        selector(Selector::Osc1FmSource),
        knob(Knob::Osc1FmAmount),
        selector(Selector::Osc1PwmSource),
        knob(Knob::Osc1PwmAmount),
        selector(Selector::Osc2FmSource),
        knob(Knob::Osc2FmAmount),
        selector(Selector::Osc2PwmSource),
        knob(Knob::Osc2PwmAmount),
        selector(Selector::MixerModSource),
        knob(Knob::MixerModAmount),
        selector(Selector::CutoffModSource),
        knob(Knob::CutoffModAmount),
        selector(Selector::RingModSource),
        knob(Knob::Glide),
        knob(Knob::Volume),
        knob(Knob::Distortion),
        soundSwitch(SoundSwitch::OscSync),
        toggle(P::kPlay, 0, "seq_play", "Sequencer Play", 0, "sequencer"),
        ControlPort{P::kTempo, 0, "seq_tempo", "Sequencer Tempo", kTempoMin, kTempoMax, 120, false, {}, "sequencer",
                    kBpm},
        choice(P::kMode, "seq_mode", "Sequencer Mode", "sequencer", {std::begin(kModeLabels), std::end(kModeLabels)}),
        toggle(P::kFollow, 0, "follow_host", "Sequencer Follows Host", 1, "sequencer"),
        choice(P::kTuning, "tuning", "Tuning", "playing", {std::begin(kTuningLabels), std::end(kTuningLabels)}),
        ControlPort{P::kBendRange, 0, "bend_range", "Pitch Bend Range", 0, PlayingOptions::kMaxBendRange, 2, false, {},
                    "playing", kSemitones},
        choice(P::kChannel, "midi_channel", "MIDI Channel", "playing",
               {std::begin(kChannelLabels), std::end(kChannelLabels)}),
        ControlPort{P::kVelocityVolume, 0, "velocity_volume", "Velocity to Volume", 0, 100, 0, false, {}, "playing",
                    kPercent},
        ControlPort{P::kVelocityFilter, 0, "velocity_filter", "Velocity to Filter", 0, 100, 0, false, {}, "playing",
                    kPercent},
    };
    return v;
}

}  // namespace

const std::vector<PortGroup>& portGroups() {
    static const std::vector<PortGroup> groups = [] {
        // The sections' groups under the sections' titles, then the plugin's own.
        std::vector<PortGroup> v;
        // One index reads both arrays, so kSectionGroups and kPanelSections must stay in the same
        // order.
        for (int s = 0; s < kSectionCount; ++s) v.push_back({kSectionGroups[s], kPanelSections[s].title});
        // The two symbols added here must be spelt as makePorts spells them in its group fields,
        // since ports and groups are matched by symbol.
        v.push_back({"sequencer", "Sequencer"});
        v.push_back({"playing", "Playing"});
        return v;
    }();
    return groups;
}

const std::vector<ControlPort>& controlPorts() {
    static const std::vector<ControlPort> ports = makePorts();
    return ports;
}

// With the 61 controls listed above, the controls take indexes 3..63, notify is 64 and the step
// port 65.
uint32_t notifyPortIndex() { return kFirstControlPort + static_cast<uint32_t>(controlPorts().size()); }
uint32_t stepPortIndex() { return notifyPortIndex() + 1; }

std::optional<int32_t> portPosition(const ControlPort& port, float value) {
    // NaN would fail both comparisons below and reach the integer cast, whose result is undefined
    // for it.
    if (std::isnan(value)) return std::nullopt;
    // In the default rounding mode halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes
    // 4.
    const double v = std::nearbyint(static_cast<double>(value));
    // The limits are tested while the value is still a double, so an infinity or a number too
    // large for int32_t ends at min or max before the cast.
    if (v <= port.min) return port.min;
    if (v >= port.max) return port.max;
    return static_cast<int32_t>(v);
}

}  // namespace korvane
