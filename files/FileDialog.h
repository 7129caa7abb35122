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
};

class FileDialog {
public:
    virtual ~FileDialog() = default;
    // The chosen path, or nothing when the user cancels.
    virtual std::optional<std::string> run(const DialogSetup& setup) = 0;
};

}  // namespace korvane
