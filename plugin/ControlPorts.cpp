#include "plugin/ControlPorts.h"

#include <cmath>
#include <iterator>
#include <string>

#include "controls/ControlTable.h"
#include "controls/Selectors.h"
#include "sequencer/SeqStore.h"
#include "midi/PlayingOptions.h"

namespace korvane {

namespace {

const char* const kModeLabels[] = {"Internal", "External"};
const char* const kTuningLabels[] = {"Equal temperament", "Korvane table", "Scala file"};
const char* const kChannelLabels[] = {"Omni", "1", "2",  "3",  "4",  "5",  "6",  "7",  "8",
                                      "9",    "10", "11", "12", "13", "14", "15", "16"};

ControlPort knob(int wheel, const char* symbol, const char* name, const char* group, PortUnit unit = kNoUnit) {
    const WheelRange& r = kWheelRanges[wheel];
    ControlPort p{ControlPort::kKnob, wheel, symbol, name, r.min, r.max, r.start, false, {}, group, unit};
    // Knobs whose positions name a choice (the waveforms, the filter type) list those names.
    const KnobMessage& m = kKnobRows[wheel].message;
    if (m.kind == KnobMessage::kNamed)
        for (int32_t v = r.min; v <= r.max; ++v) p.labels.push_back(m.names[v - r.min]);
    return p;
}

ControlPort toggle(ControlPort::Kind kind, int number, const char* symbol, const char* name, int32_t start,
                   const char* group) {
    ControlPort p{kind, number, symbol, name, 0, 1, start, true, {}, group, kNoUnit};
    return p;
}

ControlPort selector(int combo, const char* symbol, const char* name) {
    ControlPort p{ControlPort::kSelector, combo, symbol, name, 0, 0, 0, false, {}, "matrix", kNoUnit};
    if (combo == 8)
        p.labels.assign(std::begin(kRingSourceItems), std::end(kRingSourceItems));
    else
        p.labels.assign(std::begin(kModSourceItems), std::end(kModSourceItems));
    p.max = static_cast<int32_t>(p.labels.size()) - 1;
    return p;
}

ControlPort choice(ControlPort::Kind kind, const char* symbol, const char* name, const char* group,
                   std::vector<const char*> labels) {
    ControlPort p{kind, 0, symbol, name, 0, static_cast<int32_t>(labels.size()) - 1, 0, false, std::move(labels),
                  group, kNoUnit};
    return p;
}

// New ports go at the end: a session stores the ports in this order.
std::vector<ControlPort> makePorts() {
    using P = ControlPort;
    std::vector<ControlPort> v = {
        knob(29, "osc1_wave", "Osc 1 Waveform", "osc1"),
        knob(1, "osc1_octave", "Osc 1 Octave", "osc1", kOctaves),
        knob(2, "osc1_semitone", "Osc 1 Semitone", "osc1", kSemitones),
        knob(3, "osc1_detune", "Osc 1 Detune", "osc1", kTenthHz),
        knob(7, "osc1_pulse_width", "Osc 1 Pulse width", "osc1", kLevel),
        knob(30, "osc2_wave", "Osc 2 Waveform", "osc2"),
        knob(4, "osc2_octave", "Osc 2 Octave", "osc2", kOctaves),
        knob(5, "osc2_semitone", "Osc 2 Semitone", "osc2", kSemitones),
        knob(6, "osc2_detune", "Osc 2 Detune", "osc2", kTenthHz),
        knob(8, "osc2_pulse_width", "Osc 2 Pulse width", "osc2", kLevel),
        knob(9, "mix", "Mixer Osc1 / Osc2", "mixer", kLevel),
        knob(10, "ring_mod", "Mixer Ring Mod", "mixer", kLevel),
        knob(31, "noise", "Mixer Noise", "mixer", kLevel),
        knob(11, "vol_attack", "Volume Envelope Attack", "vol_env"),
        knob(12, "vol_decay", "Volume Envelope Decay", "vol_env"),
        knob(13, "vol_sustain", "Volume Envelope Sustain", "vol_env", kLevel),
        knob(14, "vol_release", "Volume Envelope Release", "vol_env"),
        knob(15, "filt_attack", "Filter Envelope Attack", "filt_env"),
        knob(16, "filt_decay", "Filter Envelope Decay", "filt_env"),
        knob(17, "filt_sustain", "Filter Envelope Sustain", "filt_env", kLevel),
        knob(18, "filt_release", "Filter Envelope Release", "filt_env"),
        knob(33, "lfo1_wave", "LFO 1 Wave", "lfo1"),
        knob(23, "lfo1_rate", "LFO 1 Rate", "lfo1"),
        toggle(P::kSwitch, 17, "lfo1_retrigger", "LFO 1 Retrigger", 0, "lfo1"),
        knob(34, "lfo2_wave", "LFO 2 Wave", "lfo2"),
        knob(24, "lfo2_rate", "LFO 2 Rate", "lfo2"),
        toggle(P::kSwitch, 23, "lfo2_retrigger", "LFO 2 Retrigger", 0, "lfo2"),
        knob(32, "filter_type", "Filter Type", "filter"),
        knob(19, "cutoff", "Filter Cut-off", "filter", kCutoffStep),
        knob(20, "resonance", "Filter Resonance", "filter"),
        knob(21, "env_mod", "Filter Env-mod", "filter"),
        knob(22, "key_track", "Filter Track", "filter"),
        knob(26, "delay_time", "Delay Time", "delay", kSamples),
        knob(27, "delay_depth", "Delay Depth", "delay"),
        knob(28, "delay_damping", "Delay Damping", "delay", kLevel),
        selector(1, "osc1_fm_source", "Osc1 FM Source"),
        knob(35, "osc1_fm_amount", "Osc1 FM Amount", "matrix"),
        selector(2, "osc1_pwm_source", "Osc1 PWM Source"),
        knob(36, "osc1_pwm_amount", "Osc1 PWM Amount", "matrix"),
        selector(3, "osc2_fm_source", "Osc2 FM Source"),
        knob(37, "osc2_fm_amount", "Osc2 FM Amount", "matrix"),
        selector(4, "osc2_pwm_source", "Osc2 PWM Source"),
        knob(38, "osc2_pwm_amount", "Osc2 PWM Amount", "matrix"),
        selector(5, "mixer_mod_source", "Mixer Source"),
        knob(39, "mixer_mod_amount", "Mixer Amount", "matrix"),
        selector(6, "cutoff_mod_source", "Cut-off Source"),
        knob(40, "cutoff_mod_amount", "Cut-off Amount", "matrix"),
        selector(8, "ring_mod_source", "Ring Mod Source"),
        knob(41, "glide", "Glide", "global", kSamples),
        knob(25, "volume", "Volume", "global", kLevel),
        knob(42, "distortion", "Distort", "global"),
        toggle(P::kSwitch, 2, "osc_sync", "Osc. Sync", 0, "global"),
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
    for (ControlPort& p : v) {
        const std::string symbol = p.symbol;
        if (symbol.find("_attack") != std::string::npos || symbol.find("_decay") != std::string::npos ||
            symbol.find("_release") != std::string::npos)
            p.marks = {{500, "3.2 ms"}, {1000, "10 ms"}, {2000, "100 ms"}, {3000, "1 s"}};
        if (symbol == "lfo1_rate" || symbol == "lfo2_rate") p.marks = {{0, "0.1 Hz"}, {1000, "1 Hz"}, {2000, "10 Hz"}};
        p.logarithmic = symbol == "cutoff" || symbol == "glide";
    }
    return v;
}

}  // namespace

const std::vector<PortGroup>& portGroups() {
    static const std::vector<PortGroup> groups = {
        {"osc1", "Osc 1"},     {"osc2", "Osc 2"},     {"mixer", "Mixer"},
        {"vol_env", "Volume Envelope"}, {"filt_env", "Filter Envelope"}, {"lfo1", "LFO 1"},
        {"lfo2", "LFO 2"},     {"filter", "Filter"},  {"delay", "Delay"},
        {"matrix", "Modulation Matrix"}, {"global", "Global"}, {"sequencer", "Sequencer"},
        {"playing", "Playing"},
    };
    return groups;
}

const std::vector<ControlPort>& controlPorts() {
    static const std::vector<ControlPort> ports = makePorts();
    return ports;
}

uint32_t notifyPortIndex() { return kFirstControlPort + static_cast<uint32_t>(controlPorts().size()); }
uint32_t stepPortIndex() { return notifyPortIndex() + 1; }

std::optional<int32_t> portPosition(const ControlPort& port, float value) {
    if (std::isnan(value)) return std::nullopt;
    const double v = std::nearbyint(static_cast<double>(value));
    if (v <= port.min) return port.min;
    if (v >= port.max) return port.max;
    return static_cast<int32_t>(v);
}

}  // namespace korvane
