/*
 * Stores whole states instead of edits. last_ is the state at the latest step and lies in neither
 * stack: commit pushes it onto undo_ when the live state differs, and travel exchanges it for the
 * top of one stack and applies it.
 */
#include "forms/EditHistory.h"

#include <cstring>

#include "forms/FrontPanel.h"
#include "forms/PatchFile.h"
#include "forms/SeqFile.h"

namespace korvane {

// last_ is filled by current(), which reads through the references, so they must stay declared
// before it.
EditHistory::EditHistory(TForm1& panel, TForm3& sequencer, PatchFile& patch, SeqFile& seq)
    : panel_(panel), sequencer_(sequencer), patch_(patch), seq_(seq), last_(current()) {}

EditHistory::State EditHistory::current() const {
    return {patch_.currentPatch(), seq_.currentSeq().bytes(), sequencer_.Clip};
}

bool EditHistory::same(const State& a, const State& b) {
    return a.patch == b.patch && a.seq == b.seq && std::memcmp(&a.clip, &b.clip, sizeof a.clip) == 0;
}

void EditHistory::commit() {
    State now = current();
    if (same(now, last_)) return;
    undo_.push_back(std::move(last_));
    if (undo_.size() > kDepth) undo_.pop_front();
    redo_.clear();
    last_ = std::move(now);
}

void EditHistory::undo() { travel(undo_, redo_); }

void EditHistory::redo() { travel(redo_, undo_); }

void EditHistory::travel(std::deque<State>& from, std::deque<State>& to) {
    // An uncommitted edit clears redo_ here, so a Redo right after one finds its stack empty and
    // returns.
    commit();
    if (from.empty()) return;
    // With undo_ holding A and last_ B, Undo leaves B in redo_ and A in last_.
    to.push_back(last_);
    last_ = std::move(from.back());
    from.pop_back();
    apply(last_);
}

void EditHistory::apply(const State& target) {
    const State now = current();
    if (!(now.patch == target.patch)) {
        // As a patch load sets the panel; the display then names the knob that moved back, or
        // keeps what it showed when only a switch or a selector did.
        const std::string shown = panel_.MMLEDLABEL1.Caption();
        // The lowest-numbered wheel that differs, or 0 for none; wheel n is stored at Knobs[n -
        // 1].
        int moved = 0;
        for (int n = 1; n <= kWheelCount && moved == 0; ++n)
            if (now.patch.Knobs[n - 1] != target.patch.Knobs[n - 1]) moved = n;
        patch_.CurPatch = target.patch;
        patch_.RestorePatch();
        if (moved != 0) panel_.wheelChange(moved);
        else panel_.show(shown);
    }
    if (now.seq != target.seq) {
        seq_.CurSeq.decode(target.seq.data());
        seq_.RestoreSeqInPlace();
    }
    sequencer_.Clip = target.clip;
}

}  // namespace korvane
