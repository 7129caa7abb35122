// "Next patch" and "Previous patch" (Ctrl+Page Down, Ctrl+Page Up): the patch files of the folder the last
// patch was loaded from, in name order, loaded as the File menu loads them; and a preset chosen
// from the "Presets" submenu.
#pragma once

#include <string>
#include <vector>

#include "files/PresetBank.h"

namespace korvane {

class TForm5;

class PatchStepper {
public:
    explicit PatchStepper(TForm5& files) : files_(files) {}

    // Loads entry as "Load patch" or "Load state" would load the file (message included).
    // Returns how many bytes the file gave; 0 changes nothing.
    size_t choose(const PresetEntry& entry);
    // The patch after (before) the last one loaded, wrapping at the ends. False, changing nothing,
    // before any patch load or when the folder holds no other patch file.
    bool next() { return step(+1); }
    bool previous() { return step(-1); }

    // The .kvp files of folder, in name order.
    static std::vector<std::string> patchesIn(const std::string& folder);

private:
    bool step(int direction);

    TForm5& files_;
};

}  // namespace korvane
