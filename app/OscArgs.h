// Reading the arguments liblo hands to a method. OSC packs them at 4-byte boundaries, while
// lo_arg is a union with 8-byte members: a member access through a misaligned lo_arg is undefined
// behaviour, so the bytes are read as what they are.
#pragma once

#include <lo/lo.h>

#include <cstdint>
#include <cstring>

namespace korvane {

inline const char* oscString(const lo_arg* a) { return reinterpret_cast<const char*>(a); }

inline int32_t oscInt(const lo_arg* a) {
    int32_t v;
    std::memcpy(&v, a, sizeof v);
    return v;
}

}  // namespace korvane
