// The one open dialog and the one save dialog that every file command (patch, sequence, state)
// shares. Each remembers the file last chosen in it, whichever command that was, and proposes it
// the next time; both start in the executable's folder, the save dialog with the name "kv".
#pragma once

#include <optional>
#include <string>

#include "files/FileDialog.h"

namespace korvane {

// The folder that holds the running executable; empty when it cannot be found.
std::string executableFolder();
// Where the dialogs start: folder when the user can write there, else the home folder (an
// installed program's folder is read-only), else folder all the same.
std::string writableStartFolder(const std::string& folder = executableFolder());

enum class SaveResult { kCancelled, kSaved, kFailed };

class SharedDialogs {
public:
    static constexpr const char* kFirstSaveName = "kv";

    explicit SharedDialogs(std::string startFolder = executableFolder());

    // Runs dialog as the shared save (open) dialog with the command's title, default extension
    // and filter. The chosen path has the default extension when it was typed without one and is
    // taken in the dialog's folder when it has no folder. Nothing when the user cancels.
    std::optional<std::string> runSave(FileDialog& dialog, const DialogSetup& command);
    std::optional<std::string> runOpen(FileDialog& dialog, const DialogSetup& command);

    // What each dialog proposes next.
    struct Memory {
        std::string folder;
        std::string fileName;
    };
    const Memory& saveMemory() const { return save_; }
    const Memory& openMemory() const { return open_; }
    // Where the open dialog starts until it has been used.
    void setOpenFolder(std::string folder) { open_.folder = std::move(folder); }
    // The folder of the last path either dialog gave; empty before the first.
    const std::string& lastFolder() const { return lastFolder_; }

private:
    std::optional<std::string> runShared(FileDialog& dialog, const DialogSetup& command, bool save,
                                         Memory& memory);

    Memory save_, open_;
    std::string lastFolder_;
};

}  // namespace korvane
