// The patch file (".kvp"): the front panel's sound setting as one 260-byte record.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "files/FileDialog.h"
#include "files/PatchRecord.h"
#include "files/SharedDialogs.h"

namespace korvane {

class TForm1;

// The dialog settings of the two patch commands.
DialogSetup patchSaveSetup();
DialogSetup patchLoadSetup();

// The patch operations. CurPatch is the program-wide patch image, zero-filled at start; the
// state file operations use it and these operations too.
class PatchFile {
public:
    PatchFile(SharedDialogs& dialogs, TForm1& form, FileDialog& dialog)
        : dialogs_(dialogs), form_(form), dialog_(dialog) {}

    PatchRecord CurPatch;

    // The panel into CurPatch; reserved bytes are left as they are.
    void GetCurPatch() { CurPatch = currentPatch(); }
    // What GetCurPatch would make CurPatch, leaving it as it is.
    PatchRecord currentPatch() const;
    // CurPatch onto the panel: knobs 1..42 through their setters (clamped, handlers on a real
    // change), switches and selectors without handlers (an index outside a list selects nothing),
    // then DisplayInit.
    void RestorePatch();
    // GetCurPatch, then the save dialog; writes the 260 bytes as the whole file. A file that cannot
    // be written is left as it was and nothing is written.
    SaveResult SavePatch();
    // The open dialog, then as many of the file's first 260 bytes as it has over CurPatch,
    // RestorePatch and "LOAD PATCH : " with the file's name. Returns how many bytes the file gave;
    // 0 (a file that cannot be opened or is empty) changes nothing. Nothing on cancel.
    std::optional<size_t> LoadPatch();
    // A load's second half, once the file's first got bytes (at most 260) are read: over
    // CurPatch, then RestorePatch. got 0 changes nothing.
    void loadImage(const uint8_t* bytes, size_t got);
    // LoadPatch with path chosen (a preset from the menu): everything after the dialog.
    size_t loadPatchFile(const std::string& path);
    // The last patch file a load took bytes from, empty before the first.
    const std::string& lastLoaded() const { return lastLoaded_; }

private:
    SharedDialogs& dialogs_;
    TForm1& form_;
    FileDialog& dialog_;
    std::string lastLoaded_;
};

}  // namespace korvane
