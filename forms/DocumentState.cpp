/*
 * Decides whether something has changed by comparing the live records with baseline copies each
 * time it is asked, so no edit has to set a flag, and going back to the old values makes a part
 * unchanged again. settle renews the baselines after a load or save.
 */
#include "forms/DocumentState.h"

#include "files/RecordFile.h"
#include "forms/PatchFile.h"
#include "forms/SeqFile.h"

namespace korvane {

// The baselines are copies, but patch and seq are kept by reference and must outlive this object.
DocumentState::DocumentState(const PatchFile& patch, const SeqFile& seq)
    : patch_(patch), seq_(seq), patchBase_(patch.currentPatch()), seqBase_(seq.currentSeq().bytes()) {}

void DocumentState::settle(Part part, const std::string& path) {
    // Both passes the two tests. After a patch-only save, an edited sequence still counts as
    // changed.
    if (part != Part::Sequence) patchBase_ = patch_.currentPatch();
    if (part != Part::Patch) seqBase_ = seq_.currentSeq().bytes();
    name_ = upperFileName(path);
}

bool DocumentState::patchChanged() const { return !(patch_.currentPatch() == patchBase_); }

bool DocumentState::sequenceChanged() const { return seq_.currentSeq().bytes() != seqBase_; }

DocumentState::Part DocumentState::changedPart() const {
    const bool p = patchChanged(), s = sequenceChanged();
    // Patch is also the answer when nothing has changed, so changed() has to be asked first.
    return p && s ? Part::Both : s ? Part::Sequence : Part::Patch;
}

std::string DocumentState::title(const std::string& caption) const {
    std::string t = caption;
    if (!name_.empty()) t += " - " + name_;
    if (changed()) t += " *";
    return t;
}

std::string DocumentState::question() const {
    switch (changedPart()) {
        case Part::Both: return "The sound and the sequence have changed since they were loaded or saved.\n"
                                "Save them both (*.kvb) before closing?";
        case Part::Sequence: return "The sequence has changed since it was loaded or saved.\n"
                                    "Save it (*.kvs) before closing?";
        case Part::Patch: break;
    }
    return "The sound has changed since it was loaded or saved.\nSave the patch (*.kvp) before closing?";
}

}  // namespace korvane
