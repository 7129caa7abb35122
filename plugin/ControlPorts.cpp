#include "plugin/ControlPorts.h"

#include <cmath>
#include <iterator>

#include "app/Instrument.h"
#include "controls/ControlTable.h"
#include "controls/Selectors.h"

namespace korvane {

namespace {

const char* const kModeLabels[] = {"Internal", "External"};

ControlPort knob(int wheel, const char* symbol, const char* name) {
    const WheelRange& r = kWheelRanges[wheel];
    ControlPort p{ControlPort::kKnob, wheel, symbol, name, r.min, r.max, r.start, false, {}};
    // Knobs whose positions name a choice (the waveforms, the filter type) list those names.
    const KnobMessage& m = kKnobRows[wheel].message;
    if (m.kind == KnobMessage::kNamed)
        for (int32_t v = r.min; v <= r.max; ++v) p.labels.push_back(m.names[v - r.min]);
    return p;
}

ControlPort toggle(ControlPort::Kind kind, int number, const char* symbol, const char* name, int32_t start) {
    ControlPort p{kind, number, symbol, name, 0, 1, start, true, {}};
    return p;
}

ControlPort selector(int combo, const char* symbol, const char* name) {
    ControlPort p{ControlPort::kSelector, combo, symbol, name, 0, 0, 0, false, {}};
    if (combo == 8)
        p.labels.assign(std::begin(kRingSourceItems), std::end(kRingSourceItems));
    else
        p.labels.assign(std::begin(kModSourceItems), std::end(kModSourceItems));
    p.max = static_cast<int32_t>(p.labels.size()) - 1;
    return p;
}

std::vector<ControlPort> makePorts() {
    using P = ControlPort;
    std::vector<ControlPort> v = {
        knob(29, "osc1_wave", "Osc 1 Waveform"),
        knob(1, "osc1_octave", "Osc 1 Octave"),
        knob(2, "osc1_semitone", "Osc 1 Semitone"),
        knob(3, "osc1_detune", "Osc 1 Detune"),
        knob(7, "osc1_pulse_width", "Osc 1 Pulse width"),
        knob(30, "osc2_wave", "Osc 2 Waveform"),
        knob(4, "osc2_octave", "Osc 2 Octave"),
        knob(5, "osc2_semitone", "Osc 2 Semitone"),
        knob(6, "osc2_detune", "Osc 2 Detune"),
        knob(8, "osc2_pulse_width", "Osc 2 Pulse width"),
        knob(9, "mix", "Mixer Osc1 / Osc2"),
        knob(10, "ring_mod", "Mixer Ring Mod"),
        knob(31, "noise", "Mixer Noise"),
        knob(11, "vol_attack", "Volume Envelope Attack"),
        knob(12, "vol_decay", "Volume Envelope Decay"),
        knob(13, "vol_sustain", "Volume Envelope Sustain"),
        knob(14, "vol_release", "Volume Envelope Release"),
        knob(15, "filt_attack", "Filter Envelope Attack"),
        knob(16, "filt_decay", "Filter Envelope Decay"),
        knob(17, "filt_sustain", "Filter Envelope Sustain"),
        knob(18, "filt_release", "Filter Envelope Release"),
        knob(33, "lfo1_wave", "LFO 1 Wave"),
        knob(23, "lfo1_rate", "LFO 1 Rate"),
        toggle(P::kSwitch, 17, "lfo1_retrigger", "LFO 1 Retrigger", 0),
        knob(34, "lfo2_wave", "LFO 2 Wave"),
        knob(24, "lfo2_rate", "LFO 2 Rate"),
        toggle(P::kSwitch, 23, "lfo2_retrigger", "LFO 2 Retrigger", 0),
        knob(32, "filter_type", "Filter Type"),
        knob(19, "cutoff", "Filter Cut-off"),
        knob(20, "resonance", "Filter Resonance"),
        knob(21, "env_mod", "Filter Env-mod"),
        knob(22, "key_track", "Filter Track"),
        knob(26, "delay_time", "Delay Time"),
        knob(27, "delay_depth", "Delay Depth"),
        knob(28, "delay_damping", "Delay Damping"),
        selector(1, "osc1_fm_source", "Osc1 FM Source"),
        knob(35, "osc1_fm_amount", "Osc1 FM Amount"),
        selector(2, "osc1_pwm_source", "Osc1 PWM Source"),
        knob(36, "osc1_pwm_amount", "Osc1 PWM Amount"),
        selector(3, "osc2_fm_source", "Osc2 FM Source"),
        knob(37, "osc2_fm_amount", "Osc2 FM Amount"),
        selector(4, "osc2_pwm_source", "Osc2 PWM Source"),
        knob(38, "osc2_pwm_amount", "Osc2 PWM Amount"),
        selector(5, "mixer_mod_source", "Mixer Source"),
        knob(39, "mixer_mod_amount", "Mixer Amount"),
        selector(6, "cutoff_mod_source", "Cut-off Source"),
        knob(40, "cutoff_mod_amount", "Cut-off Amount"),
        selector(8, "ring_mod_source", "Ring Mod Source"),
        knob(41, "glide", "Glide"),
        knob(25, "volume", "Volume"),
        knob(42, "distortion", "Distort"),
        toggle(P::kSwitch, 2, "osc_sync", "Osc. Sync", 0),
        toggle(P::kPlay, 0, "seq_play", "Play", 0),
        ControlPort{P::kTempo, 0, "seq_tempo", "Tempo", kTempoMin, kTempoMax, 120, false, {}},
        ControlPort{P::kMode, 0, "seq_mode", "Sequencer mode", 0, 1, 0, false,
                    {std::begin(kModeLabels), std::end(kModeLabels)}},
        toggle(P::kFollow, 0, "follow_host", "Follow host", 1),
    };
    return v;
}

LedSwitch& soundSwitch(TForm1& f, int n) { return n == 2 ? f.LEDButton2 : n == 17 ? f.LEDButton17 : f.LEDButton23; }

}  // namespace

const std::vector<ControlPort>& controlPorts() {
    static const std::vector<ControlPort> ports = makePorts();
    return ports;
}

std::optional<int32_t> portPosition(const ControlPort& port, float value) {
    if (std::isnan(value)) return std::nullopt;
    const double v = std::nearbyint(static_cast<double>(value));
    if (v <= port.min) return port.min;
    if (v >= port.max) return port.max;
    return static_cast<int32_t>(v);
}

int32_t soundControlPosition(Instrument& k, const ControlPort& port) {
    TForm1& f = k.Form1;
    switch (port.kind) {
        case ControlPort::kKnob:
            return f.MMWheel(port.number).Value();
        case ControlPort::kSwitch:
            return soundSwitch(f, port.number).StateOn() ? 1 : 0;
        case ControlPort::kSelector:
            return f.comboBox(port.number).ItemIndex();
        default:
            return port.start;
    }
}

void setSoundControl(Instrument& k, const ControlPort& port, int32_t position) {
    TForm1& f = k.Form1;
    switch (port.kind) {
        case ControlPort::kKnob:
            f.MMWheel(port.number).setValue(position);
            break;
        case ControlPort::kSwitch: {
            LedSwitch& s = soundSwitch(f, port.number);
            if (s.StateOn() != (position != 0)) s.click();
            break;
        }
        case ControlPort::kSelector: {
            ComboBox& c = f.comboBox(port.number);
            if (c.ItemIndex() != position) c.choose(position);
            break;
        }
        default:
            break;
    }
}

}  // namespace korvane
