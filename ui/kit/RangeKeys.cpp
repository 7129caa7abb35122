/*
 * Turns keys and wheel movement into target positions without changing the model. Results are
 * 64-bit and not clamped, so the caller must limit them before setting a value: Down at a minimum
 * of 0 gives -1.
 */
#include "ui/kit/RangeKeys.h"

#include <QKeyEvent>
#include <QWheelEvent>
#include <algorithm>

namespace korvane::kit {

namespace {
int32_t unitFor(const RangeControl& model, Qt::KeyboardModifiers mods, int32_t step) {
    // Shift wins even over a step given by the caller.
    if (mods & Qt::ShiftModifier) return 1;
    return step != 0 ? step : rangeStep(model);
}
}  // namespace

int32_t rangeStep(const RangeControl& model) {
    // Widened first, because the span of a full int32_t range does not fit in 32 bits. A span of
    // 1000 gives steps of 10, and 127 gives 1.
    const int64_t span = int64_t{model.MaxValue()} - model.MinValue();
    return static_cast<int32_t>(std::max<int64_t>(1, span / 100));
}

std::optional<int64_t> keyedPosition(const RangeControl& model, const QKeyEvent& event, int32_t step) {
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return std::nullopt;
    const int64_t unit = unitFor(model, event.modifiers(), step);
    const int64_t v = model.Value();
    switch (event.key()) {
        case Qt::Key_Up:
        case Qt::Key_Right: return v + unit;
        case Qt::Key_Down:
        case Qt::Key_Left: return v - unit;
        case Qt::Key_PageUp: return v + 10 * unit;
        case Qt::Key_PageDown: return v - 10 * unit;
        case Qt::Key_Home: return model.MinValue();
        case Qt::Key_End: return model.MaxValue();
        default: return std::nullopt;
    }
}

std::optional<int64_t> WheelSteps::position(const RangeControl& model, const QWheelEvent& event, int32_t step) {
    remainder_ += event.angleDelta().y() + event.angleDelta().x();
    // Division truncates towards zero, so both directions work alike: three turns of 50 make 150,
    // which gives one notch and leaves 30 for the next event.
    const int notches = remainder_ / 120;
    if (notches == 0) return std::nullopt;
    remainder_ -= notches * 120;
    return int64_t{model.Value()} + int64_t{notches} * unitFor(model, event.modifiers(), step);
}

}  // namespace korvane::kit
