/*
 * Finds the preset folder and turns its subfolders into sorted menu groups. The constructor
 * settles on one folder, and each call of groups reads the disk afresh, so added files show up the
 * next time. The order of kKinds is the order of the menu.
 */
#include "files/PresetBank.h"

#include <strings.h>

#include <algorithm>
#include <filesystem>

#include "files/SharedDialogs.h"

namespace korvane {

namespace fs = std::filesystem;

namespace {

struct Kind {
    const char* folder;
    const char* title;
};
// A new kind goes where its group should appear, since groups ranks by position in this table.
constexpr Kind kKinds[] = {{"bass", "Basses"},  {"lead", "Leads"}, {"pluck", "Plucks"}, {"sweep", "Sweeps"},
                           {"drone", "Drones"}, {"fx", "Effects"}, {"state", "States"}};

bool hasExtension(const fs::path& p, const char* ext) {
    return ::strcasecmp(p.extension().c_str(), ext) == 0;
}

}  // namespace

bool presetNameLess(const std::string& a, const std::string& b) {
    const int c = ::strcasecmp(a.c_str(), b.c_str());
    // Names that differ only in case fall back to byte order, so "Bass" comes before "bass" and
    // only identical names compare equal. That gives sorting one fixed result.
    return c != 0 ? c < 0 : a < b;
}

std::vector<std::string> PresetBank::defaultFolders() {
    std::vector<std::string> folders;
    const std::string exe = executableFolder();
    if (!exe.empty()) folders.push_back(exe + "/../share/korvane/presets");
#if defined(KORVANE_BUILD_DIR) && defined(KORVANE_SOURCE_PRESETS)
    const std::string build = KORVANE_BUILD_DIR;
    // The character after the prefix must be a slash or the end; otherwise a build folder
    // "/w/build" would also match a program in "/w/build2".
    if (!exe.empty() && exe.compare(0, build.size(), build) == 0 &&
        (exe.size() == build.size() || exe[build.size()] == '/'))
        folders.push_back(KORVANE_SOURCE_PRESETS);
#endif
    return folders;
}

// When none of the folders exists folder_ stays empty, and groups then returns an empty list.
PresetBank::PresetBank(const std::vector<std::string>& folders) {
    for (const std::string& f : folders) {
        std::error_code ec;
        if (fs::is_directory(f, ec)) {
            folder_ = f;
            return;
        }
    }
}

std::vector<PresetGroup> PresetBank::groups() const {
    std::vector<PresetGroup> groups;
    if (folder_.empty()) return groups;
    std::error_code ec;
    for (const fs::directory_entry& d : fs::directory_iterator(folder_, ec)) {
        if (!d.is_directory(ec)) continue;
        PresetGroup g;
        g.kind = d.path().filename().string();
        // A folder that kKinds does not list keeps its own name as its caption.
        g.title = g.kind;
        for (const Kind& k : kKinds)
            if (g.kind == k.folder) g.title = k.title;
        for (const fs::directory_entry& f : fs::directory_iterator(d.path(), ec)) {
            if (!f.is_regular_file(ec)) continue;
            const bool patch = hasExtension(f.path(), ".kvp"), state = hasExtension(f.path(), ".kvb");
            if (patch || state) g.entries.push_back({f.path().stem().string(), f.path().string(), state});
        }
        if (g.entries.empty()) continue;
        std::sort(g.entries.begin(), g.entries.end(),
                  [](const PresetEntry& a, const PresetEntry& b) { return presetNameLess(a.name, b.name); });
        groups.push_back(std::move(g));
    }
    // Known kinds rank 0 to 6 and any other folder 7, so unknown ones come last and are sorted
    // among themselves by name.
    auto rank = [](const PresetGroup& g) {
        for (size_t i = 0; i < std::size(kKinds); ++i)
            if (g.kind == kKinds[i].folder) return i;
        return std::size(kKinds);
    };
    std::sort(groups.begin(), groups.end(), [&](const PresetGroup& a, const PresetGroup& b) {
        if (rank(a) != rank(b)) return rank(a) < rank(b);
        return presetNameLess(a.kind, b.kind);
    });
    return groups;
}

}  // namespace korvane
