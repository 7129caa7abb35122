/*
 * Applies value changes to the controls and turns typed text into integers. Number controls store
 * the new value before OnChange runs, so a handler reads the new state, and nothing fires until
 * Loaded() has been called. Typed text passes through readNumber, then is either clamped to the
 * control's range or only saturated to 32 bits.
 */
#include "controls/Controls.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace korvane {

RangeControl::RangeControl(int32_t minValue, int32_t maxValue, int32_t start)
    : min_(minValue), max_(maxValue), own_(std::clamp(start, minValue, maxValue)) {}

void RangeControl::setValue(int32_t v) {
    v = std::clamp(v, min_, max_);
    if (v == value().load()) return;
    value().store(v);
    if (!Loading() && OnChange) OnChange();
}

namespace {

// The integer the text spells, as 64 bits; nothing when it is not a number. Beyond 64 bits is
// still a number, given as the end it lies beyond.
std::optional<int64_t> readNumber(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // from_chars takes a minus but no plus, so the plus is dropped by hand; without this test
        // "+-5" would read as -5.
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;

    int64_t v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    // Tested before the overflow case: from_chars consumes all the digits even when they overflow,
    // so a long number followed by letters is still rejected.
    if (ptr != end) return std::nullopt;
    if (ec == std::errc::result_out_of_range) return text.front() == '-' ? INT64_MIN : INT64_MAX;
    if (ec != std::errc()) return std::nullopt;
    return v;
}

}  // namespace

int32_t SpinEdit::parse(std::string_view text, int32_t minValue, int32_t maxValue) {
    const auto v = readNumber(text);
    // Clamped while still 64 bits wide: narrowed first, 4294967297 would turn into 1.
    return v ? static_cast<int32_t>(std::clamp<int64_t>(*v, minValue, maxValue)) : minValue;
}

int32_t SpinEdit::parseUnclamped(std::string_view text, int32_t minValue) {
    const auto v = readNumber(text);
    return v ? saturate32(*v) : minValue;
}

NumberField::NumberField(int32_t minValue, int32_t maxValue, int32_t start)
    : min_(minValue), max_(maxValue), value_(std::clamp(start, minValue, maxValue)), text_(std::to_string(value_)) {}

void NumberField::setValue(int32_t v) {
    v = std::clamp(v, min_, max_);
    assign(v, std::to_string(v));
}

void NumberField::type(std::string_view text) { assign(SpinEdit::parseUnclamped(text, min_), std::string(text)); }

void NumberField::assign(int32_t v, std::string text) {
    // Replaced even when the number stays the same: leaving a field that holds "007" rewrites it
    // as "7" without running OnChange.
    text_ = std::move(text);
    if (v == value_) return;
    value_ = v;
    if (!Loading() && OnChange) OnChange();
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
    // Unlike setValue, this also runs when the current item is chosen again.
    if (!Loading() && OnChange) OnChange();
}

std::string ComboBox::Text() const { return index_ < 0 ? std::string() : Items[static_cast<size_t>(index_)]; }

}  // namespace korvane
