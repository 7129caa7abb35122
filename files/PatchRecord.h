// The patch record: the front panel's sound setting as 260 bytes, the ".kvp" file and the first
// part of the state file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/Knobs.h"

namespace korvane {

// Byte for byte as stored, all integers signed 32-bit little-endian:
//   0 Version, 4 Reserved, 8 Knobs[50] (slot n = MMWheel<n>, 43..50 reserved),
//   208 Switches[12] (1 LEDButton17, 2 LEDButton23, 3 LEDButton2, 4..12 reserved: kSwitchRows),
//   220 Selectors[10] (1..6 ComboBox1..6, 7 ComboBox8, 8..10 reserved: kSelectorRows).
struct PatchRecord {
    static constexpr size_t kSize = 260;
    static constexpr int kKnobSlots = 50;
    static constexpr int kSwitchBytes = 12;
    static constexpr int kSelectorSlots = 10;
    static constexpr size_t kKnobsOffset = 8;
    static constexpr size_t kSwitchesOffset = 208;
    static constexpr size_t kSelectorsOffset = 220;
    static constexpr int kVersion = 3;

    using Bytes = std::array<uint8_t, kSize>;

    int32_t Version = 0;
    int32_t Reserved = 0;
    int32_t Knobs[kKnobSlots] = {};          // Knobs[n - 1] is slot n
    uint8_t Switches[kSwitchBytes] = {};     // Switches[n - 1] is byte n
    int32_t Selectors[kSelectorSlots] = {};  // Selectors[n - 1] is slot n

    Bytes encode() const;
    static PatchRecord decode(const Bytes& bytes);

    bool operator==(const PatchRecord&) const = default;
};

}  // namespace korvane
