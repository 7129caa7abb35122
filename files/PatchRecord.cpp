/*
 * Converts a patch between its fields and its stored image value by value, so struct padding never
 * reaches the file. encode and decode walk the same offsets and must change together; neither
 * checks nor clamps a value, so reserved slots come through a round trip unchanged.
 */
#include "files/PatchRecord.h"

#include "engine/LittleEndian.h"

namespace korvane {

namespace {

void put32(PatchRecord::Bytes& b, size_t at, int32_t v) { putInt32(b.data(), at, v); }
int32_t get32(const PatchRecord::Bytes& b, size_t at) { return getInt32(b.data(), at); }

}  // namespace

PatchRecord::Bytes PatchRecord::encode() const {
    Bytes b{};
    put32(b, 0, Version);
    put32(b, 4, Reserved);
    // Knobs[41], slot 42, lands at 8 + 4 * 41 = 172; the 50 slots end at 208, where the switches
    // begin.
    for (int i = 0; i < kKnobSlots; ++i) put32(b, kKnobsOffset + 4 * static_cast<size_t>(i), Knobs[i]);
    for (int i = 0; i < kSwitchBytes; ++i) b[kSwitchesOffset + static_cast<size_t>(i)] = Switches[i];
    for (int i = 0; i < kSelectorSlots; ++i)
        put32(b, kSelectorsOffset + 4 * static_cast<size_t>(i), Selectors[i]);
    return b;
}

PatchRecord PatchRecord::decode(const Bytes& b) {
    PatchRecord r;
    r.Version = get32(b, 0);
    r.Reserved = get32(b, 4);
    for (int i = 0; i < kKnobSlots; ++i) r.Knobs[i] = get32(b, kKnobsOffset + 4 * static_cast<size_t>(i));
    for (int i = 0; i < kSwitchBytes; ++i) r.Switches[i] = b[kSwitchesOffset + static_cast<size_t>(i)];
    for (int i = 0; i < kSelectorSlots; ++i)
        r.Selectors[i] = get32(b, kSelectorsOffset + 4 * static_cast<size_t>(i));
    return r;
}

}  // namespace korvane
