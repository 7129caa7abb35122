// The factory sounds as the File menu's "Presets" submenu lists them: one group per kind, in a
// fixed order, each sorted by name. Found in the installed data folder, or in the source tree
// when the program runs from its build tree.
#pragma once

#include <string>
#include <vector>

namespace korvane {

struct PresetEntry {
    std::string name;  // the file name without its extension, as the menu shows it
    std::string path;
    bool state = false;  // a .kvb (patch and sequence) rather than a .kvp
};

struct PresetGroup {
    std::string kind;   // the folder's name: "bass"
    std::string title;  // the submenu's caption: "Basses"
    std::vector<PresetEntry> entries;
};

class PresetBank {
public:
    // <executable folder>/../share/korvane/presets, then the source tree's data/presets when the
    // executable lies in the build tree.
    static std::vector<std::string> defaultFolders();

    // The first of folders that exists is the bank.
    explicit PresetBank(const std::vector<std::string>& folders = defaultFolders());

    const std::string& folder() const { return folder_; }
    // Known kinds first in their order (basses, leads, plucks, sweeps, drones, effects, states),
    // then any other folder by name; groups without a patch or state file are left out.
    std::vector<PresetGroup> groups() const;

private:
    std::string folder_;
};

// Name order as a person reads it: letters without regard to case, then byte order.
bool presetNameLess(const std::string& a, const std::string& b);

}  // namespace korvane
