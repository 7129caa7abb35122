// The shared open and save dialogs the file commands ask for a path. The Qt dialogs implement
// this; tests and the offline renderer answer with a path of their own.
#pragma once

#include <optional>
#include <string>

namespace korvane {

// What a command sets on the shared dialog before it runs it.
struct DialogSetup {
    std::string title;
    std::string defaultExt;  // without the dot, e.g. "KVP"
    std::string filter;      // "Description|*.ext|All files (*.*)|*.*"

    // Filled in by the shared dialog (files/SharedDialogs.h) from what it remembers.
    bool save = false;             // a save dialog rather than an open dialog
    bool overwritePrompt = false;  // ask before replacing an existing file
    bool mustExist = false;        // refuse a typed name that does not exist
    std::string folder = {};       // the folder it opens in
    std::string fileName = {};     // the name it proposes, without folder
};

class FileDialog {
public:
    virtual ~FileDialog() = default;
    // The chosen path, or nothing when the user cancels.
    virtual std::optional<std::string> run(const DialogSetup& setup) = 0;
};

// A typed name without an extension gets the default one after a dot ("bass" + "KVP" gives
// "bass.KVP"); a name that has one, or an empty default, is left as it is. A leading dot (a
// hidden file's) is not an extension.
inline std::string withDefaultExtension(const std::string& path, const std::string& defaultExt) {
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    if (defaultExt.empty() || nameStart >= path.size()) return path;
    const size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && dot > nameStart) return path;
    return path + "." + defaultExt;
}

// The question the save dialog asks before it replaces a file.
inline std::string overwriteQuestion(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name + " already exists.\nDo you want to replace it?";
}

}  // namespace korvane
