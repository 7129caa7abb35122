// The sequence file: one 5068-byte SeqRecord, little-endian, no header. The same record is the
// second part of the state file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "files/FileDialog.h"
#include "files/SharedDialogs.h"
#include "sequencer/SeqStore.h"

namespace korvane {

class TForm3;

struct SeqRecord {
    static constexpr size_t kSize = 5068;
    using Bytes = std::array<uint8_t, kSize>;

    int32_t Version = 0;
    int32_t Reserved = 0;
    int32_t SeqNote[kPhrases][kSteps] = {};
    int32_t SeqSpare1[kPhrases][kSteps] = {};
    int32_t SeqSpare2[kPhrases][kSteps] = {};
    int32_t SeqOctave[kPhrases][kSteps] = {};
    uint8_t SeqPlay[kPhrases][kSteps] = {};
    uint8_t SeqStretch[kPhrases][kSteps] = {};
    uint8_t SeqSpareFlag[kPhrases][kSteps] = {};
    int32_t PhraseSteps[kPhrases] = {};
    int32_t PhraseGate[kPhrases] = {};
    int32_t SeqTempo = 0;
    uint8_t PhraseForward[kPhrases] = {};
    uint8_t PhraseReverse[kPhrases] = {};
    uint8_t PhraseRandom[kPhrases] = {};
    uint8_t PhraseAlternate[kPhrases] = {};

    // The file image, byte for byte; every byte pattern decodes and encodes back unchanged.
    void encode(uint8_t* out) const;
    void decode(const uint8_t* in);
    Bytes bytes() const {
        Bytes b;
        encode(b.data());
        return b;
    }
};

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
