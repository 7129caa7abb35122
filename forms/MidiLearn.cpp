/*
 * Binds MIDI controllers to panel knobs and sound switches and moves those controls when a bound
 * controller arrives. byController_ holds the target of each controller 0 to 127. beginLearning
 * arms learning_, and the next message is used up by the binding; later messages go through apply
 * to the panel. load and saveTo exchange the table with the settings file, both walking the
 * targets in the order of allTargets.
 */
#include "forms/MidiLearn.h"

#include <charconv>

#include "files/IniFile.h"
#include "forms/FrontPanel.h"

namespace korvane {

namespace {

// The sound switches in the order the settings file lists them.
constexpr SoundSwitch kSoundSwitches[] = {SoundSwitch::OscSync, SoundSwitch::Lfo1Retrigger, SoundSwitch::Lfo2Retrigger};

// Every learnable control, in the order the settings file lists them.
std::vector<LearnTarget> allTargets() {
    // The order matters to load: when two controls name the same controller, the later one in this
    // list keeps it.
    std::vector<LearnTarget> all;
    for (int n = 1; n <= kWheelCount; ++n) all.push_back(LearnTarget::knob(n));
    for (SoundSwitch s : kSoundSwitches) all.push_back(LearnTarget::sw(number(s)));
    return all;
}

}  // namespace

bool LearnTarget::valid() const {
    if (kind == kKnob) return n >= 1 && n <= kWheelCount;
    return isSoundSwitch(n);
}

// These names are the keys in the settings file, so changing them would orphan stored bindings.
std::string MidiLearn::keyOf(LearnTarget t) {
    return (t.kind == LearnTarget::kKnob ? "MMWheel" : "LEDButton") + std::to_string(t.n);
}

// Indexes the row table unchecked, so t must be valid; beginLearning tests that, and forget gets
// here only with a bound target.
std::string MidiLearn::displayName(LearnTarget t) {
    if (t.kind == LearnTarget::kKnob) return kKnobRows[t.n].learnName;
    return switchRow(static_cast<SoundSwitch>(t.n)).learnName;
}

// Works in 64 bits because the span times 127 can exceed 32. For a range of -50 to 50, value 64
// gives 6400 / 127 = 50 remainder 50, which stays 50, so the position is 0; value 1 gives 0
// remainder 100, rounded up to 1, so -49.
int32_t MidiLearn::knobPosition(int32_t minValue, int32_t maxValue, uint8_t value) {
    const int64_t span = static_cast<int64_t>(maxValue) - minValue;
    const int64_t num = span * (value > 127 ? 127 : value);
    // 127 is odd, so a quotient never falls on a half; the rule still reads as everywhere else.
    int64_t q = num / 127, r = num % 127;
    if (2 * r > 127 || (2 * r == 127 && (q & 1) != 0)) ++q;
    return static_cast<int32_t>(minValue + q);
}

std::vector<std::string> MidiLearn::menuItems(LearnTarget t) const {
    std::vector<std::string> items{kLearnItem};
    if (controllerOf(t)) items.push_back(kForgetItem);
    return items;
}

void MidiLearn::beginLearning(LearnTarget t) {
    if (!t.valid()) return;
    learning_ = t;
    panel_.show("LEARN CC : " + displayName(t));
}

bool MidiLearn::cancel() {
    if (!learning_) return false;
    learning_.reset();
    panel_.show("MIDI LEARN CANCELLED");
    return true;
}

void MidiLearn::forget(LearnTarget t) {
    const std::optional<int> cc = controllerOf(t);
    if (!cc) return;
    byController_[static_cast<size_t>(*cc)].reset();
    panel_.show("FORGET CC : " + displayName(t));
    if (OnBindingsChanged) OnBindingsChanged();
}

// At most one slot can match, because bind clears a target's old slot before filling a new one.
std::optional<int> MidiLearn::controllerOf(LearnTarget t) const {
    for (size_t cc = 0; cc < byController_.size(); ++cc)
        if (byController_[cc] == t) return static_cast<int>(cc);
    return std::nullopt;
}

std::optional<LearnTarget> MidiLearn::targetOf(int controller) const {
    if (controller < 0 || controller > 127) return std::nullopt;
    return byController_[static_cast<size_t>(controller)];
}

void MidiLearn::bind(int controller, LearnTarget t) {
    // One controller per control, one control per controller: the newest binding wins both ways.
    if (const std::optional<int> old = controllerOf(t)) byController_[static_cast<size_t>(*old)].reset();
    // Overwriting the slot drops whatever control had this controller. The clearing above has to
    // come first: when a control learns the controller it already has, the reverse order would
    // erase the new binding. The caller ensures 0 to 127.
    byController_[static_cast<size_t>(controller)] = t;
}

void MidiLearn::controllerMessage(uint8_t controller, uint8_t value) {
    if (controller > 127) return;
    if (learning_) {
        // Copied before the reset, which destroys the stored target. The value of this message is
        // ignored, so learning does not move the control.
        const LearnTarget t = *learning_;
        learning_.reset();
        bind(controller, t);
        panel_.show("CC " + std::to_string(controller) + " : " + displayName(t));
        if (OnBindingsChanged) OnBindingsChanged();
        return;
    }
    if (const std::optional<LearnTarget> t = byController_[controller]) apply(*t, value);
}

void MidiLearn::apply(LearnTarget t, uint8_t value) {
    if (t.kind == LearnTarget::kKnob) {
        RangeControl& k = panel_.MMWheel(t.n);
        k.setValue(knobPosition(k.MinValue(), k.MaxValue(), value));
        return;
    }
    // Values from 64 up mean on. With the switch already on, 64 to 127 do nothing and the first
    // value below 64 clicks it off.
    LedSwitch& s = panel_.soundSwitch(static_cast<SoundSwitch>(t.n));
    // A click, as the mouse gives it, and only when the switch is not already where it should be.
    if (s.StateOn() != (value >= 64)) s.click();
}

namespace {

// The whole text must be a number: "74" is accepted, while "74x", "+74" and "128" give nothing.
std::optional<int> controllerNumber(const std::string& value) {
    int cc = -1;
    const char* end = value.data() + value.size();
    const auto [p, ec] = std::from_chars(value.data(), end, cc);
    if (ec != std::errc() || p != end || cc < 0 || cc > 127) return std::nullopt;
    return cc;
}

}  // namespace

void MidiLearn::saveTo(IniFile& ini) const {
    for (const LearnTarget& t : allTargets()) {
        const std::string key = keyOf(t);
        const std::optional<int> cc = controllerOf(t);
        const std::optional<std::string> stored = ini.ReadString(kSection, key);
        const std::optional<int> storedCc = stored ? controllerNumber(*stored) : std::nullopt;
        // Compares parsed numbers, so a stored "074" stays as written for controller 74. Both
        // sides are also equal when the control is unbound and the stored text is no controller
        // number.
        if (cc == storedCc) continue;
        // A value that binds nothing is left as the user wrote it.
        if (cc)
            ini.WriteInteger(kSection, key, *cc);
        else if (storedCc)
            ini.WriteString(kSection, key, "");
    }
}

// Does not call OnBindingsChanged, so loading does not trigger a store.
void MidiLearn::load(const IniFile& ini) {
    byController_.fill(std::nullopt);
    for (const LearnTarget& t : allTargets()) {
        const std::optional<std::string> value = ini.ReadString(kSection, keyOf(t));
        if (const std::optional<int> cc = value ? controllerNumber(*value) : std::nullopt) bind(*cc, t);
    }
}

}  // namespace korvane
