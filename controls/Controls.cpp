#include "controls/Controls.h"

#include <algorithm>
#include <charconv>

namespace korvane {

RangeControl::RangeControl(int32_t minValue, int32_t maxValue, int32_t start)
    : min_(minValue), max_(maxValue), own_(std::clamp(start, minValue, maxValue)) {}

void RangeControl::setValue(int32_t v) {
    v = std::clamp(v, min_, max_);
    if (v == value().load()) return;
    value().store(v);
    if (!Loading() && OnChange) OnChange();
}

int32_t SpinEdit::parse(std::string_view text, int32_t minValue, int32_t maxValue) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return minValue;
    }
    if (text.empty()) return minValue;

    int64_t v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (ptr != end) return minValue;
    // Too many digits for any integer is still a number: it lies beyond one end.
    if (ec == std::errc::result_out_of_range) return text.front() == '-' ? minValue : maxValue;
    if (ec != std::errc()) return minValue;
    return static_cast<int32_t>(std::clamp<int64_t>(v, minValue, maxValue));
}

void LedSwitch::click() {
    if (!Loading() && OnClick) OnClick();
    if (press_ == Press::Toggles) setStateOn(!StateOn());
}

void ComboBox::setItemIndex(int index) {
    index_ = index >= 0 && static_cast<size_t>(index) < Items.size() ? index : -1;
}

void ComboBox::choose(int index) {
    if (index < 0 || static_cast<size_t>(index) >= Items.size()) return;
    index_ = index;
    if (!Loading() && OnChange) OnChange();
}

std::string ComboBox::Text() const { return index_ < 0 ? std::string() : Items[static_cast<size_t>(index_)]; }

}  // namespace korvane
