/*
 * Clamps every position a control takes, whether code sets it or the user types it, and runs
 * OnChange only when the value really changes. Typed text becomes a number already in range, so
 * bad input needs no error path.
 */
#include "sequencer/Controls.h"

#include <algorithm>
#include <charconv>

namespace korvane::seqctl {

RangeControl::RangeControl(int32_t minValue, int32_t maxValue, int32_t start)
    : min_(minValue), max_(maxValue), value_(std::clamp(start, minValue, maxValue)) {}

void RangeControl::setValue(int32_t v) {
    v = std::clamp(v, min_, max_);
    if (v == value_) return;
    value_ = v;
    if (OnChange) OnChange();
}

int32_t SpinEdit::parse(std::string_view text, int32_t minValue, int32_t maxValue) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // from_chars takes a minus but no plus, so the plus is removed first: "+5" gives 5, while
    // "+-5" would then read as -5 and is refused.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return minValue;
    }
    if (text.empty()) return minValue;

    int64_t v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    // Text read only in part, such as "12a", is not a number.
    if (ptr != end) return minValue;
    // Too many digits for any integer is still a number: it lies beyond one end.
    if (ec == std::errc::result_out_of_range) return text.front() == '-' ? minValue : maxValue;
    if (ec != std::errc()) return minValue;
    return static_cast<int32_t>(std::clamp<int64_t>(v, minValue, maxValue));
}

void LedButton::click() {
    if (OnClick) OnClick();
    if (toggles_) on_ = !on_;
}

}  // namespace korvane::seqctl
