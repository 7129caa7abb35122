// What the front panel's title names and what Exit asks about: the file last loaded or saved,
// and whether the sound or the sequence now differs from what was loaded or saved (or, before
// the first, from the start-up sound and sequence).
#pragma once

#include <string>

#include "files/PatchRecord.h"
#include "files/SeqRecord.h"

namespace korvane {

class PatchFile;
class SeqFile;

class DocumentState {
public:
    enum class Part { Patch, Sequence, Both };

    // Takes what the panel and the sequencer hold now as unchanged.
    DocumentState(const PatchFile& patch, const SeqFile& seq);

    // After a load that read something, and after a save that wrote the file: the part is
    // unchanged from then on, and the title names the file.
    void loaded(Part part, const std::string& path) { settle(part, path); }
    void saved(Part part, const std::string& path) { settle(part, path); }

    bool patchChanged() const;
    bool sequenceChanged() const;
    bool changed() const { return patchChanged() || sequenceChanged(); }
    // What a save before closing writes: the state file when both changed.
    Part changedPart() const;

    // "Korvane V3.0 - ACIDLINE.KVP", and " *" after it once something has changed.
    std::string title(const std::string& caption) const;
    // The question Exit asks when something has changed.
    std::string question() const;

private:
    void settle(Part part, const std::string& path);

    const PatchFile& patch_;
    const SeqFile& seq_;
    PatchRecord patchBase_;
    SeqRecord::Bytes seqBase_;
    std::string name_;
};

}  // namespace korvane
