// korvane-render's work: start up as the application does, load the files, press Play, render
// whole buffers while applying the timed events, and write the WAV file.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "tools/EventsFile.h"
#include "tools/RenderOptions.h"

namespace korvane {

class InstrumentControl;

// One timed action of the events file, done as the user would do it.
void applyRenderEvent(InstrumentControl& control, const RenderEvent& e);

// The largest events file and MIDI file read; larger ones are refused unread.
inline constexpr size_t kMaxEventsFileBytes = 16 << 20;
inline constexpr size_t kMaxMidiFileBytes = 16 << 20;

// Returns an error line, or an empty string once the output file is complete. On an error no
// output file is left behind (an existing one stays as it was). A stop set (by a signal handler)
// while rendering ends the render that way.
std::string renderOffline(const RenderOptions& options, const std::atomic<bool>* stop = nullptr);

}  // namespace korvane
