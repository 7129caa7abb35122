/*
 * Picks folders by trying candidates in order and taking the first that is a directory at that
 * moment, with the home folder as last resort. dialogStartFolders reads the remembered folder once
 * from the settings and hands it to both the load and the save choice. musicFolder asks the
 * environment first and parses the user-dirs file only when that gives no folder.
 * recordingStartPath only proposes a name: it looks at which files exist and creates none.
 */
#include "files/StartFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "files/DesktopMemory.h"

namespace korvane {

namespace fs = std::filesystem;

namespace {

bool isFolder(const std::string& path) {
    std::error_code ec;
    // With the error_code overload a failed lookup, such as a missing folder, counts as false
    // instead of throwing.
    return !path.empty() && fs::is_directory(path, ec);
}

bool exists(const std::string& path) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link still counts as an existing file
    // and its name is not proposed.
    return fs::exists(fs::symlink_status(path, ec));
}

std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder + (folder.back() == '/' ? "" : "/") + name;
}

// XDG_MUSIC_DIR="$HOME/Music" in user-dirs.dirs: a quoted value, "$HOME" the only expansion.
std::string userDirsMusic(const std::string& home) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute XDG_CONFIG_HOME is used; an unset, empty or relative one falls back to
    // .config under home.
    const std::string folder = config != nullptr && *config == '/' ? std::string(config) : joined(home, ".config");
    std::ifstream in(joined(folder, "user-dirs.dirs"));
    std::string line;
    const std::string key = "XDG_MUSIC_DIR=";
    while (std::getline(in, line)) {
        const size_t start = line.find_first_not_of(" \t");
        // A line commented out with "#" fails this comparison too, since the key must be the first
        // thing after the blanks.
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        std::string value = line.substr(start + key.size());
        // The first line with the key decides: a malformed value ends the search with an empty
        // result.
        if (value.size() < 2 || value.front() != '"') return {};
        const size_t close = value.find('"', 1);
        if (close == std::string::npos) return {};
        value = value.substr(1, close - 1);
        // With home "/home/u", "$HOME/Music" becomes "/home/u/Music". A value that is still not
        // absolute, such as "Music", is dropped below.
        if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
        return value.empty() || value.front() != '/' ? std::string() : value;
    }
    return {};
}

}  // namespace

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
    return {};
}

std::string loadStartFolder(const std::string& lastFolder, const std::string& presetsFolder) {
    if (isFolder(lastFolder)) return lastFolder;
    if (isFolder(presetsFolder)) return presetsFolder;
    return homeFolder();
}

std::string saveStartFolder(const std::string& lastFolder) {
    return isFolder(lastFolder) ? lastFolder : homeFolder();
}

DialogStartFolders dialogStartFolders(const std::string& settingsPath, const std::string& presetsFolder) {
    std::string last;
    try {
        // Without a settings path, or when loading throws, last stays empty; isFolder rejects
        // that, so both choices move on to their next candidate.
        if (!settingsPath.empty()) last = DesktopMemory::read(IniFile::load(settingsPath)).lastFolder;
    } catch (const std::runtime_error&) {
        // The settings' own reader tells the user about the file.
    }
    return {loadStartFolder(last, presetsFolder), saveStartFolder(last)};
}

std::string musicFolder() {
    const std::string home = homeFolder();
    if (const char* music = std::getenv("XDG_MUSIC_DIR"); music != nullptr && isFolder(music)) return music;
    if (const std::string music = userDirsMusic(home); isFolder(music)) return music;
    return home;
}

std::string recordingStartPath(const std::string& folder, std::time_t now) {
    const std::string plain = joined(folder, std::string(kRecordingName) + ".wav");
    if (!exists(plain)) return plain;
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, " %Y-%m-%d %H-%M-%S", &local);
    const std::string stem = joined(folder, std::string(kRecordingName) + stamp);
    std::string path = stem + ".wav";
    // The stamp is only exact to the second, so a further take within the same second gets " 2".
    // The limit ends the search at " 999".
    for (int n = 2; exists(path) && n < 1000; ++n) path = stem + " " + std::to_string(n) + ".wav";
    return path;
}

}  // namespace korvane
