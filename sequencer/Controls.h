// Headless models of the sequencer window's controls, with exactly the behaviour its handlers
// rely on. The Qt window draws their state and forwards the user's input to them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace korvane::seqctl {

enum class LedColor : uint8_t { Red, Lime, Maroon, Aqua };

// A slider, rotary wheel or spin edit: an integer position kept within MinValue .. MaxValue.
class RangeControl {
public:
    RangeControl(int32_t minValue, int32_t maxValue, int32_t start);

    int32_t Value() const { return value_; }
    int32_t MinValue() const { return min_; }
    int32_t MaxValue() const { return max_; }
    // By the user or by code: clamps into the range and runs OnChange when the shown value changes.
    void setValue(int32_t v);

    std::function<void()> OnChange;

private:
    int32_t min_, max_, value_;
};

// A spin edit also takes typed text.
class SpinEdit : public RangeControl {
public:
    using RangeControl::RangeControl;
    // A number outside the range counts as the nearest end, text that is not a number as the minimum.
    void setText(std::string_view text) { setValue(parse(text, MinValue(), MaxValue())); }
    static int32_t parse(std::string_view text, int32_t minValue, int32_t maxValue);
};

// An LED push button. A press runs OnClick first, which sees the state from before the press;
// a toggling button then toggles. Setting the state or colour from code runs no handler.
class LedButton {
public:
    explicit LedButton(bool toggles = true, LedColor color = LedColor::Red, bool on = false)
        : toggles_(toggles), color_(color), on_(on) {}

    bool StateOn() const { return on_; }
    void setStateOn(bool on) { on_ = on; }
    LedColor Color() const { return color_; }
    void setColor(LedColor c) { color_ = c; }
    void click();

    std::function<void()> OnClick;

private:
    bool toggles_;
    LedColor color_;
    bool on_;
};

// A single LED; only its colour changes.
struct Led {
    LedColor Color = LedColor::Red;
};

// A circular push button; its dark colour is set by the handlers.
struct RoundButton {
    bool Down = false;
    LedColor Color = LedColor::Maroon;
    std::function<void()> OnClick;
};

// Buttons of one group: pressing one releases the others, then its handler runs.
template <size_t N>
void pressRoundButton(const std::array<RoundButton*, N>& group, size_t index) {
    for (size_t i = 0; i < N; ++i) group[i]->Down = i == index;
    if (group[index]->OnClick) group[index]->OnClick();
}

}  // namespace korvane::seqctl
