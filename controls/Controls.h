// Headless models of the windows' controls, with exactly the behaviour the handlers rely on.
// The Qt windows draw them and forward the user's actions to them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Numeric.h"

namespace korvane {

// A colour as 0xRRGGBB.
using Rgb = uint32_t;
inline constexpr Rgb kBlack = 0x000000;
inline constexpr Rgb kRed = 0xFF0000;
inline constexpr Rgb kLime = 0x00FF00;
inline constexpr Rgb kMaroon = 0x800000;
inline constexpr Rgb kAqua = 0x00FFFF;
inline constexpr Rgb kFuchsia = 0xFF00FF;
inline constexpr Rgb kNavy = 0x000080;
inline constexpr Rgb kGray128 = 0x808080;
inline constexpr Rgb kSilver = 0xC0C0C0;
inline constexpr Rgb kPanelGrey = 0x626262;  // RGB(98, 98, 98)

// Every control starts "loading": while its window is being built, setting it runs no handler.
// The window calls Loaded() once the build is complete, before its creation handler runs.
class Control {
public:
    void Loaded() { loading_ = false; }
    bool Loading() const { return loading_; }

private:
    bool loading_ = true;
};

// A knob, slider, wheel or spin edit: an integer position kept within MinValue .. MaxValue.
// A live front-panel position stays where the render loop reads it (one copy, no mirror); the
// other controls keep their value themselves.
class RangeControl : public Control {
public:
    // Bound to a shared position, which keeps whatever it holds until the first setValue.
    RangeControl(Relaxed<int32_t>& value, int32_t minValue, int32_t maxValue)
        : min_(minValue), max_(maxValue), external_(&value) {}
    // Keeping its own value, which starts at start clamped into the range.
    RangeControl(int32_t minValue, int32_t maxValue, int32_t start);

    int32_t Value() const { return value().load(); }
    int32_t MinValue() const { return min_; }
    int32_t MaxValue() const { return max_; }

    // By the user or by code alike: clamps into MinValue..MaxValue, and runs OnChange only when
    // the value really changes and the window is not being built.
    void setValue(int32_t v);

    std::function<void()> OnChange;

private:
    Relaxed<int32_t>& value() { return external_ ? *external_ : own_; }
    const Relaxed<int32_t>& value() const { return external_ ? *external_ : own_; }

    int32_t min_, max_;
    Relaxed<int32_t> own_{0};
    Relaxed<int32_t>* external_ = nullptr;  // null: the value is own_
};

// A spin edit also takes typed text.
class SpinEdit : public RangeControl {
public:
    using RangeControl::RangeControl;
    // A number outside the range counts as the nearest end, text that is not a number as the minimum.
    void setText(std::string_view text) { setValue(parse(text, MinValue(), MaxValue())); }
    static int32_t parse(std::string_view text, int32_t minValue, int32_t maxValue);
    // The typed number, saturated to 32 bits; minValue for text that is not a number.
    static int32_t parseUnclamped(std::string_view text, int32_t minValue);
};

// A number field of the setup dialog. Set from code or by its arrows it keeps to its range;
// typed text is read as typed (text that is not a number as the minimum) until the field loses
// the focus, which moves an out-of-range number to the nearest end. A button that is pressed
// must therefore not take the focus first, or a typed 200 would be read as the maximum.
class NumberField : public Control {
public:
    NumberField(int32_t minValue, int32_t maxValue, int32_t start);

    int32_t Value() const { return value_; }
    int32_t MinValue() const { return min_; }
    int32_t MaxValue() const { return max_; }
    const std::string& Text() const { return text_; }

    // From code or the arrows: clamps; OnChange runs when the value changes.
    void setValue(int32_t v);
    // The user typed this text.
    void type(std::string_view text);
    // The focus left the field.
    void exit() { setValue(value_); }

    std::function<void()> OnChange;

private:
    void assign(int32_t v, std::string text);

    int32_t min_, max_, value_;
    std::string text_;
};

// A tick box; the user's click toggles it, setting it from code runs no handler.
struct CheckBox {
    bool Checked = false;
    std::function<void()> OnClick;
    void click() {
        Checked = !Checked;
        if (OnClick) OnClick();
    }
};

// Two radio buttons of one group; exactly one is checked. The first one's state lives where
// others read it.
class RadioPair {
public:
    explicit RadioPair(Relaxed<bool>& firstChecked) : first_(firstChecked) {}
    bool Checked(int i) const { return first_.load() == (i == 0); }
    // From code: runs no handler.
    void setChecked(int i) { first_.store(i == 0); }
    // The user picked button i: it is checked, then its handler runs.
    void click(int i) {
        setChecked(i);
        if (OnClick[i != 0]) OnClick[i != 0]();
    }

    std::function<void()> OnClick[2];

private:
    Relaxed<bool>& first_;
};

// An LED push switch. A click runs OnClick first, which sees the state from before the click;
// a toggling switch then toggles. Setting the state or the colour from code runs no handler.
class LedSwitch : public Control {
public:
    // Stays: the click handler alone decides what the LED shows.
    enum class Press : uint8_t { Toggles, Stays };

    // A switch whose state the engine reads lives where the engine can read it.
    explicit LedSwitch(Relaxed<bool>& state, Rgb colorOn = kFuchsia) : color_(colorOn), external_(&state) {}
    explicit LedSwitch(Rgb colorOn = kFuchsia, bool on = false, Press press = Press::Toggles)
        : press_(press), color_(colorOn), own_(on) {}

    bool StateOn() const { return state().load(); }
    void setStateOn(bool on) { state().store(on); }
    Rgb ColorOn() const { return color_; }
    void setColorOn(Rgb c) { color_ = c; }
    void click();

    std::function<void()> OnClick;

private:
    Relaxed<bool>& state() { return external_ ? *external_ : own_; }
    const Relaxed<bool>& state() const { return external_ ? *external_ : own_; }

    Press press_ = Press::Toggles;
    Rgb color_;
    Relaxed<bool> own_{false};
    Relaxed<bool>* external_ = nullptr;  // null: the state is own_
};

// A single LED; only its colour changes.
struct Led {
    Rgb Color = kRed;
};

// A circular push button; its dark colour is set by the handlers.
struct RoundButton {
    bool Down = false;
    Rgb Color = kMaroon;
    std::function<void()> OnClick;
};

// Buttons of one group: pressing one releases the others, then its handler runs.
template <size_t N>
void pressRoundButton(const std::array<RoundButton*, N>& group, size_t index) {
    for (size_t i = 0; i < N; ++i) group[i]->Down = i == index;
    if (group[index]->OnClick) group[index]->OnClick();
}

// A caption; a click runs OnClick when it has one.
class Label : public Control {
public:
    Label(std::string name, std::string caption) : Name(std::move(name)), Caption(std::move(caption)) {}
    void click() {
        if (OnClick) OnClick();
    }

    std::string Name;  // empty for captions that have no name of their own
    std::string Caption;
    std::function<void()> OnClick;
};

// A drop-down list that accepts no free text: the user can only choose one of its items.
class ComboBox : public Control {
public:
    std::vector<std::string> Items;

    int ItemIndex() const { return index_; }
    // From code: runs no handler. An index outside the list leaves no selection (-1).
    void setItemIndex(int index);
    // The user chooses item index: it is selected and OnChange runs. Anything else is not an item.
    void choose(int index);
    // The chosen item's text, empty without a selection.
    std::string Text() const;

    // Keyboard focus arriving and leaving.
    void enter() {
        if (OnEnter) OnEnter();
    }
    void exit() {
        if (OnExit) OnExit();
    }

    Rgb Color = kBlack;
    Rgb FontColor = kAqua;
    std::function<void()> OnChange, OnEnter, OnExit;

private:
    int index_ = -1;
};

// The status bar: one simple panel of text.
struct StatusBar {
    std::string SimpleText;
};

// A speed button. One of a group (GroupIndex above 0) latches: a press puts it down and lets
// the others of its group up, so exactly one of them is down.
struct SpeedButton {
    std::string Caption;
    int GroupIndex = 0;
    bool Down = false;
    std::function<void()> OnClick = {};
};

// A window timer: while Enabled, the window that draws it runs OnTimer every Interval ms.
struct Timer {
    int32_t Interval = 1000;
    bool Enabled = false;
    std::function<void()> OnTimer = {};
};

}  // namespace korvane
