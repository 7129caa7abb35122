/*
 * Applies the panel controls' state changes and holds back their handlers while a control is
 * loading.
 */
#include "panel/Controls.h"

namespace korvane {

void Knob::setValue(int32_t v) {
    if (v < min_) v = min_;
    if (v > max_) v = max_;
    // Compared after clamping: on a 0..100 knob at 100, a request for 200 runs nothing.
    if (v == value_->load()) return;
    value_->store(v);
    if (!Loading() && OnChange) OnChange();
}

void LedSwitch::click() {
    if (!Loading() && OnClick) OnClick();
    // Toggles even while loading.
    state_->store(!state_->load());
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
