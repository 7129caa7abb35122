/*
 * Steps from the last loaded patch to its neighbour in the same folder. No list or position is
 * kept: each step reads the folder again and looks up the last patch's name in it, so files added
 * or removed since then count.
 */
#include "forms/PatchStepper.h"

#include <strings.h>

#include <algorithm>
#include <filesystem>

#include "forms/FileOperations.h"

namespace korvane {

namespace fs = std::filesystem;

std::vector<std::string> PatchStepper::patchesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // With ec, a folder that cannot be opened gives an empty list instead of an exception.
    for (const fs::directory_entry& f : fs::directory_iterator(folder, ec))
        if (f.is_regular_file(ec) && ::strcasecmp(f.path().extension().c_str(), ".kvp") == 0)
            names.push_back(f.path().filename().string());
    std::sort(names.begin(), names.end(), presetNameLess);
    return names;
}

size_t PatchStepper::choose(const PresetEntry& entry) {
    return entry.state ? files_.state.loadStateFile(entry.path) : files_.patch.loadPatchFile(entry.path);
}

bool PatchStepper::step(int direction) {
    const fs::path last = files_.patch.lastLoaded();
    if (last.empty()) return false;
    const std::string folder = last.parent_path().string();
    const std::string name = last.filename().string();
    const std::vector<std::string> names = patchesIn(folder.empty() ? "." : folder);
    // By name, so a last patch since renamed or removed still has a place in the order.
    std::string target;
    if (direction > 0) {
        // The first name after the last patch: in a, b, c, going on from b gives c, and from c the
        // end, which wraps to a.
        const auto it = std::upper_bound(names.begin(), names.end(), name, presetNameLess);
        target = it != names.end() ? *it : names.empty() ? std::string() : names.front();
    } else {
        // The entry in front of the first name not before the last patch; from a, that is the
        // start, which wraps to c.
        const auto it = std::lower_bound(names.begin(), names.end(), name, presetNameLess);
        target = it != names.begin() ? *(it - 1) : names.empty() ? std::string() : names.back();
    }
    // A folder with a single patch wraps to that same patch, which counts as no step.
    if (target.empty() || target == name) return false;
    files_.patch.loadPatchFile((last.parent_path() / target).string());
    return true;
}

}  // namespace korvane
