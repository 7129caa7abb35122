/*
 * Collects the key and value pairs of the learn section as trimmed text, in file order, and leaves
 * their meaning to the caller.
 */
#include "tools/LearnSettings.h"

#include <strings.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace korvane {

namespace {

std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

}  // namespace

bool readLearnSection(const std::string& path, SettingsLines& lines, std::string& why) {
    std::ifstream in(path);
    if (!in) {
        // Read straight after the failed open, before another call can change errno.
        why = std::strerror(errno);
        return false;
    }
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
        const std::string t = trimmed(line);
        if (!t.empty() && t.front() == '[') {
            const size_t close = t.find(']');
            // Section names match in any letter case. A '[' line without ']' also ends the
            // section.
            inSection = close != std::string::npos &&
                        ::strcasecmp(trimmed(t.substr(1, close - 1)).c_str(), MidiLearn::kSection) == 0;
        } else if (inSection) {
            const size_t eq = t.find('=');
            // Split at the first '=', so a value may contain more of them.
            if (eq != std::string::npos) lines.emplace_back(trimmed(t.substr(0, eq)), trimmed(t.substr(eq + 1)));
        }
    }
    return true;
}

}  // namespace korvane
