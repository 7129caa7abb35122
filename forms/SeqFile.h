// The sequence file (".kvs"): one SeqRecord.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "files/FileDialog.h"
#include "files/SeqRecord.h"
#include "files/SharedDialogs.h"
#include "sequencer/SeqStore.h"

namespace korvane {

class TForm3;

// The sequence operations of the file window. User-interface thread only.
class SeqFile {
public:
    SeqFile(SharedDialogs& dialogs, SeqStore& store, TForm3& window, FileDialog& dialog,
            std::function<void(const std::string&)> showMessage);

    // The program's one image of the record, zero-filled at start.
    SeqRecord CurSeq;

    // Fills CurSeq from the sequencer.
    void GetCurSeq();
    // What GetCurSeq would make CurSeq, leaving it as it is.
    SeqRecord currentSeq() const;
    // Puts CurSeq into the sequencer as one change and shows phrase 1 of it.
    void RestoreSeq();
    // RestoreSeq that keeps the phrase the window shows (an undone edit stays in sight).
    void RestoreSeqInPlace();
    // Captures the sequence, asks for a file and writes the record. A file that cannot be
    // written is left as it was.
    SaveResult SaveSeq();
    // Asks for a file and loads as many of its first 5068 bytes as it has over CurSeq, then
    // RestoreSeq and "LOAD SEQ : " with the file's name. Returns how many bytes the file gave;
    // 0 (missing, unreadable, empty) changes nothing. Nothing on cancel.
    std::optional<size_t> LoadSeq();
    // A load's second half, once the file's first got bytes (at most 5068) are read: over
    // CurSeq, then RestoreSeq. got 0 changes nothing.
    void loadImage(const uint8_t* bytes, size_t got);

    static DialogSetup saveDialogSetup();
    static DialogSetup loadDialogSetup();

private:
    SharedDialogs& dialogs_;
    FileDialog& dialog_;
    SeqStore& store_;
    TForm3& window_;
    std::function<void(const std::string&)> showMessage_;
};

}  // namespace korvane
