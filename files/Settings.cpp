/*
 * Finds the settings file and reads or rewrites it through IniFile, with an in-memory IniFile
 * standing in when the path is empty. The two directions treat an unreadable file differently:
 * read reports it and falls back to defaults, while update throws, so defaults never replace a
 * file that could not be read.
 */
#include "files/Settings.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace korvane {

std::string Settings::defaultPath() {
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base-directory rules say.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (config != nullptr && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] == '\0') {
            const passwd* pw = ::getpwuid(::getuid());
            home = pw != nullptr ? pw->pw_dir : "/";
        }
        base = std::string(home) + "/.config";
    }
    return base + "/Korvane/" + kFileName;
}

IniFile Settings::read() {
    if (path_.empty()) return memory_;
    try {
        return IniFile::load(path_);
    } catch (const std::runtime_error& e) {
        const std::string message = std::string("Cannot read the settings file ") + e.what() +
                                    ". Korvane starts with the default settings.";
        // reported_ is set even when there is no handler, so onProblem has to be assigned before
        // the first read to hear of its problem.
        if (message != reported_ && onProblem) onProblem(message);
        reported_ = message;
        return {};
    }
}

void Settings::update(const std::function<void(IniFile&)>& writes) {
    if (path_.empty()) {
        writes(memory_);
        return;
    }
    IniFile file;
    try {
        // Loading first keeps the entries that writes does not touch.
        file = IniFile::load(path_);
        writes(file);
        // The folder is private to the user, as configuration folders are.
        const std::filesystem::path dir = std::filesystem::path(path_).parent_path();
        if (!dir.empty() && ::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
            // ENOENT means that a parent folder is missing too, so the whole chain is created;
            // only the last folder then gets mode 0700.
            if (errno != ENOENT) throw std::runtime_error(dir.string() + ": " + std::strerror(errno));
            std::error_code ec;
            std::filesystem::create_directories(dir, ec);
            if (ec) throw std::runtime_error(dir.string() + ": " + ec.message());
            ::chmod(dir.c_str(), 0700);
        }
        file.save(path_);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(std::string("Cannot save the settings to ") + e.what());
    }
}

}  // namespace korvane
