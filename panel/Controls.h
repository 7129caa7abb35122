// Headless models of the front panel's controls, with exactly the behaviour the panel's handlers
// rely on. The Qt window draws them and forwards the user's actions to them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Numeric.h"

namespace korvane {

// A colour as 0xRRGGBB.
using Rgb = uint32_t;
inline constexpr Rgb kBlack = 0x000000;
inline constexpr Rgb kGray128 = 0x808080;
inline constexpr Rgb kAqua = 0x00FFFF;
inline constexpr Rgb kNavy = 0x000080;
inline constexpr Rgb kFuchsia = 0xFF00FF;
inline constexpr Rgb kLime = 0x00FF00;
inline constexpr Rgb kSilver = 0xC0C0C0;
inline constexpr Rgb kPanelGrey = 0x626262;  // RGB(98, 98, 98)

// Every control starts "loading": while its window is being built, setting it runs no handler.
// The window calls Loaded() once the build is complete.
class Control {
  public:
    void Loaded() { loading_ = false; }
    bool Loading() const { return loading_; }

  private:
    bool loading_ = true;
};

// A rotary knob. Its Value is the shared position the render loop reads (one copy, no mirror).
class Knob : public Control {
  public:
    Knob(Relaxed<int32_t>& value, int32_t minValue, int32_t maxValue)
        : value_(&value), min_(minValue), max_(maxValue) {}

    int32_t Value() const { return value_->load(); }
    int32_t MinValue() const { return min_; }
    int32_t MaxValue() const { return max_; }

    // By the user or by code alike: clamps into MinValue..MaxValue, and runs OnChange only when
    // the value really changes and the window is not being built.
    void setValue(int32_t v);

    std::function<void()> OnChange;

  private:
    Relaxed<int32_t>* value_;
    int32_t min_, max_;
};

// An LED push switch. A click runs OnClick first, which sees the state from before the click,
// then toggles. Setting StateOn from code runs no handler.
class LedSwitch : public Control {
  public:
    // A switch whose state the engine reads lives where the engine can read it.
    explicit LedSwitch(Relaxed<bool>& state, Rgb colorOn = kFuchsia) : ColorOn(colorOn), state_(&state) {}
    explicit LedSwitch(Rgb colorOn = kFuchsia) : ColorOn(colorOn), state_(&own_) {}
    LedSwitch(const LedSwitch&) = delete;
    LedSwitch& operator=(const LedSwitch&) = delete;

    bool StateOn() const { return state_->load(); }
    void setStateOn(bool on) { state_->store(on); }
    void click();

    std::function<void()> OnClick;
    const Rgb ColorOn;

  private:
    Relaxed<bool> own_{false};
    Relaxed<bool>* state_;
};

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

}  // namespace korvane
