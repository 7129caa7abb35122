// The learned controllers of a settings file, for the offline renderer.
#pragma once

#include <string>

#include "midi/MidiLearn.h"

namespace korvane {

// Reads the "Learn" section of the settings file at path. False, with why, when the file cannot
// be read; a file without the section gives no lines.
bool readLearnSection(const std::string& path, SettingsLines& lines, std::string& why);

}  // namespace korvane
