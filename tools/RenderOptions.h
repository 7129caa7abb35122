// The command line of korvane-render.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

struct RenderOptions {
    std::optional<std::string> state, patch, seq, events;
    bool external = false;
    int64_t samples = -1;  // from --samples, or --seconds x 44100 rounded half to even
    std::string out;
    bool help = false;
    std::optional<std::string> repair;  // --repair FILE.wav: finish a cut-off recording instead
};

// The most samples one WAV file can hold after rounding up to whole buffers.
inline constexpr int64_t kMaxRenderSamples = 2000000000;

extern const char* const kRenderUsage;

// Parses argv; returns an error line, or an empty string.
std::string parseRenderOptions(int argc, const char* const* argv, RenderOptions& opt);

}  // namespace korvane
