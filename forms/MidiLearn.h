// MIDI learn: a front-panel knob or sound switch takes the next controller number that arrives on
// channel 1, and from then on that controller moves it as a user's turn or click would.
// Headless: the knobs' right-click menu and the Escape key call this; the display line shows
// what happens.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class IniFile;
class TForm1;

// A control that can learn: knob MMWheel1..42 or sound switch LEDButton2, 17 or 23.
struct LearnTarget {
    enum Kind : uint8_t { kKnob, kSwitch };
    Kind kind = kKnob;
    int n = 0;

    static LearnTarget knob(int n) { return {kKnob, n}; }
    static LearnTarget sw(int n) { return {kSwitch, n}; }
    bool valid() const;
    bool operator==(const LearnTarget&) const = default;
};

class MidiLearn {
public:
    static constexpr const char* kSection = "Learn";
    static constexpr const char* kLearnItem = "Learn MIDI controller";
    static constexpr const char* kForgetItem = "Forget MIDI controller";

    explicit MidiLearn(TForm1& panel) : panel_(panel) {}

    // The items of a control's right-click menu: Learn, and Forget once it has a controller.
    std::vector<std::string> menuItems(LearnTarget t) const;
    // Learn chosen in t's menu: the next channel-1 controller binds to t.
    void beginLearning(LearnTarget t);
    // Escape, or a second right-click while learning: nothing is bound. False when not learning.
    bool cancel();
    // Forget chosen in t's menu.
    void forget(LearnTarget t);

    std::optional<LearnTarget> learning() const { return learning_; }
    std::optional<int> controllerOf(LearnTarget t) const;
    std::optional<LearnTarget> targetOf(int controller) const;

    // A controller message on channel 1, after it has been shown as the last MIDI message.
    void controllerMessage(uint8_t controller, uint8_t value);

    // The bindings in the settings file's "Learn" section, one key per bound control
    // ("MMWheel19=74", "LEDButton2=64"). Loading replaces every binding; a value that is not a
    // controller number 0..127 binds nothing, and a controller given to two controls stays with
    // the later one in the order knobs 1..42, switches 2, 17, 23. Saving writes the bound
    // controls and empties the key of a control that holds a controller it no longer has; no
    // other line changes.
    void load(const IniFile& ini);
    void saveTo(IniFile& ini) const;
    static constexpr const char* kNotSaved = "MIDI LEARN NOT SAVED";

    // After every learn or forget: the application stores the bindings.
    std::function<void()> OnBindingsChanged;

    // Position for controller value 0..127: the knob's range end to end, rounded half to even.
    static int32_t knobPosition(int32_t minValue, int32_t maxValue, uint8_t value);
    // "MMWheel19", "LEDButton2"; and the short capitals name the display line uses.
    static std::string keyOf(LearnTarget t);
    static std::string displayName(LearnTarget t);

private:
    void bind(int controller, LearnTarget t);
    void apply(LearnTarget t, uint8_t value);

    TForm1& panel_;
    std::optional<LearnTarget> learning_;
    std::array<std::optional<LearnTarget>, 128> byController_{};
};

}  // namespace korvane
