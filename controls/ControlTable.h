// The message a front-panel knob's change handler shows, formed as its row (engine/Knobs.h)
// says; what the handler computes is Engine::applyKnob.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Engine.h"

namespace korvane {

// The message the knob's change handler shows for its current position, after the handler has
// stored its parameter in engine. Empty for a knob without a handler; a position outside the
// knob's range is taken at the nearest end.
std::string knobMessage(int wheel, int32_t position, const Engine& engine);

}  // namespace korvane
