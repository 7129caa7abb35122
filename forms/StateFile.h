// The state file (".kvb"): a patch record followed by a sequence record, 5328 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "files/FileDialog.h"
#include "files/SharedDialogs.h"
#include "files/StateRecord.h"
#include "forms/PatchFile.h"
#include "forms/SeqFile.h"

namespace korvane {

DialogSetup stateSaveSetup();
DialogSetup stateLoadSetup();

// Saves and loads patch and sequence together, through the patch and sequence operations and
// their images CurPatch and CurSeq. User-interface thread only.
class StateFile {
public:
    StateFile(SharedDialogs& dialogs, PatchFile& patch, SeqFile& seq, FileDialog& dialog,
              std::function<void(const std::string&)> showMessage);

    // The program's one image of the record, zero-filled at start.
    StateRecord::Bytes CurState{};

    // GetCurSeq and GetCurPatch into CurState, then the save dialog; writes the 5328 bytes as the
    // whole file. A file that cannot be written is left as it was.
    SaveResult SaveState();
    // SaveState with path chosen (a session's file): everything but the dialog. False when the
    // file could not be written; it is then as it was.
    bool saveStateFile(const std::string& path);
    // The open dialog, then as many of the file's first 5328 bytes as it has over CurState, both
    // parts into CurPatch and CurSeq, RestoreSeq, RestorePatch and "LOAD STATE : " with the file's
    // name. Returns how many bytes the file gave; 0 changes nothing. Nothing on cancel.
    std::optional<size_t> LoadState();
    // A load's second half, once the file's first got bytes (at most 5328) are read: over
    // CurState, both parts into CurPatch and CurSeq, RestoreSeq, RestorePatch. got 0 changes
    // nothing.
    void loadImage(const uint8_t* bytes, size_t got);
    // LoadState with path chosen (a preset from the menu): everything after the dialog.
    size_t loadStateFile(const std::string& path);

private:
    SharedDialogs& dialogs_;
    PatchFile& patch_;
    SeqFile& seq_;
    FileDialog& dialog_;
    std::function<void(const std::string&)> showMessage_;
};

}  // namespace korvane
