// The command line of korvane-render.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "midi/PlayingOptions.h"
#include "midi/Tuning.h"

namespace korvane {

struct RenderOptions {
    std::optional<std::string> state, patch, seq, events;
    std::optional<std::string> midi, learn;  // a Standard MIDI File; a settings file's learned controllers
    bool external = false;
    // Events at their own sample, the voice released at the start: what Live mode plays.
    bool exact = false;
    int64_t samples = -1;  // from --samples, or --seconds x 44100 rounded half to even; -1: from --midi
    std::string out;
    bool help = false;
    std::optional<std::string> repair;  // --repair FILE.wav: finish a cut-off recording instead
    // How MIDI plays and the tuning: the defaults are the desktop program's (Classic's).
    PlayingOptions playing;
    TuningKind tuning = TuningKind::Table;  // --tuning, or Scala with --scala
    extended a4 = Tuning::kDefaultA4;
    std::optional<std::string> scala, kbm;
};

// The most samples one WAV file can hold after rounding up to whole buffers.
inline constexpr int64_t kMaxRenderSamples = 2000000000;

extern const char* const kRenderUsage;

// Parses argv; returns an error line, or an empty string.
std::string parseRenderOptions(int argc, const char* const* argv, RenderOptions& opt);

}  // namespace korvane
