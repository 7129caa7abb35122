// What the desktop program keeps between runs beside the settings proper, in a section of its
// own in the settings file: where its windows were, the sequencer window's size and the folder
// its file dialogs were last in. Read when the windows are made, written when the program ends.
#pragma once

#include <string>

#include "files/IniFile.h"

namespace korvane {

struct DesktopMemory {
    static constexpr const char* kSection = "Desktop";

    struct Place {
        bool known = false;
        int left = 0, top = 0;
        int width = 0, height = 0;  // 0: the window's own size
    };
    Place panel;      // the front panel (its size is fixed)
    Place sequencer;  // the sequencer window, with its size
    std::string lastFolder;

    // Keys that are missing or not numbers leave a place unknown; an unlikely size is dropped.
    static DesktopMemory read(const IniFile& ini);
    void write(IniFile& ini) const;
};

}  // namespace korvane
