/*
 * Both dialogs go through runShared, which differs between them only in its flags and in the
 * Memory it reads and updates. It copies the command's setup, puts the remembered folder and name
 * over it, and turns the answer into a path whose folder and name become the next proposal. A
 * cancelled dialog leaves the memory as it was.
 */
#include "files/SharedDialogs.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace korvane {

std::string executableFolder() {
    char path[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the count it returns.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    const std::string exe(path, static_cast<size_t>(n));
    const size_t slash = exe.find_last_of('/');
    if (slash == std::string::npos) return {};
    // For "/kv" the slash is at 0, and substr(0, 0) would give an empty folder instead of the
    // root.
    return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

std::string writableStartFolder(const std::string& folder) {
    if (!folder.empty() && ::access(folder.c_str(), W_OK) == 0) return folder;
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
    return folder;
}

SharedDialogs::SharedDialogs(std::string startFolder) {
    save_.folder = startFolder;
    save_.fileName = kFirstSaveName;
    open_.folder = std::move(startFolder);
}

std::optional<std::string> SharedDialogs::runSave(FileDialog& dialog, const DialogSetup& command) {
    return runShared(dialog, command, true, save_);
}

std::optional<std::string> SharedDialogs::runOpen(FileDialog& dialog, const DialogSetup& command) {
    return runShared(dialog, command, false, open_);
}

std::optional<std::string> SharedDialogs::runShared(FileDialog& dialog, const DialogSetup& command, bool save,
                                                    Memory& memory) {
    DialogSetup setup = command;
    setup.save = save;
    setup.overwritePrompt = save;
    setup.mustExist = false;
    setup.folder = memory.folder;
    setup.fileName = memory.fileName;
    std::optional<std::string> chosen = dialog.run(setup);
    if (!chosen || chosen->empty()) return std::nullopt;
    std::string path = *chosen;
    // A bare name belongs to the folder the dialog was given: "bass" with "/home/u" becomes
    // "/home/u/bass". With no remembered folder it stays relative.
    if (path.front() != '/' && !memory.folder.empty()) {
        path = memory.folder + (memory.folder.back() == '/' ? "" : "/") + path;
    }
    // A name typed without extension gets the default one; an existing file chosen to open is
    // taken as it is, even when its name has no extension.
    if (save || ::access(path.c_str(), F_OK) != 0) path = withDefaultExtension(path, command.defaultExt);
    // The finished path is remembered, added extension included, before the command has read or
    // written the file.
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        memory.fileName = path;
    } else {
        memory.folder = slash == 0 ? std::string("/") : path.substr(0, slash);
        memory.fileName = path.substr(slash + 1);
        // Shared by both dialogs, while memory belongs to one.
        lastFolder_ = memory.folder;
    }
    return path;
}

}  // namespace korvane
