// The file-operations window: never shown, it holds the patch, sequence and state operations and
// the dialogs they share.
#pragma once

#include "files/SharedDialogs.h"
#include "forms/PatchFile.h"
#include "forms/SeqFile.h"
#include "forms/StateFile.h"

namespace korvane {

class TForm1;
class TForm3;
class SeqStore;

class TForm5 {
public:
    // dialog asks the user for paths; the panel's display line shows the load messages.
    TForm5(TForm1& panel, TForm3& sequencer, SeqStore& store, FileDialog& dialog,
           std::string startFolder = executableFolder());

    SharedDialogs dialogs;
    PatchFile patch;
    SeqFile seq;
    StateFile state;

    // The menu commands.
    std::optional<size_t> LoadPatch() { return patch.LoadPatch(); }
    SaveResult SavePatch() { return patch.SavePatch(); }
    std::optional<size_t> LoadSeq() { return seq.LoadSeq(); }
    SaveResult SaveSeq() { return seq.SaveSeq(); }
    std::optional<size_t> LoadState() { return state.LoadState(); }
    SaveResult SaveState() { return state.SaveState(); }
};

}  // namespace korvane
