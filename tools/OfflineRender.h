// korvane-render's work: start up as the application does, load the files, press Play, render
// whole buffers while applying the timed events, and write the WAV file.
#pragma once

#include <string>

#include "tools/EventsFile.h"
#include "tools/RenderOptions.h"

namespace korvane {

class Instrument;

// One timed action of the events file, done as the user would do it.
void applyRenderEvent(Instrument& k, const RenderEvent& e);

// Returns an error line, or an empty string once the output file is complete. On an error no
// output file is left behind (an existing one stays as it was).
std::string renderOffline(const RenderOptions& options);

}  // namespace korvane
