// Undo and Redo: one history of the user's edits of the sound and the sequence, whatever made
// them (panel turns, switch clicks, selector picks, step edits, copy and paste, loads). A step is
// the whole state before and after it, a patch and a sequence record and the phrase clipboard
// (about 5.5 KB), so every kind of edit is undone the same way. User-interface thread only.
#pragma once

#include <cstddef>
#include <deque>

#include "files/PatchRecord.h"
#include "files/SeqRecord.h"
#include "forms/SequencerWindow.h"

namespace korvane {

class PatchFile;
class SeqFile;
class TForm1;

class EditHistory {
public:
    // Steps kept; the oldest go first.
    static constexpr size_t kDepth = 500;

    // Takes what the instrument holds now as where the history begins.
    EditHistory(TForm1& panel, TForm3& sequencer, PatchFile& patch, SeqFile& seq);

    // After a user's action, once it is complete (a drag when the button comes up): when the
    // state differs from the last step's, the change becomes a step and Redo is forgotten.
    void commit();

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    // Back to (forward to) the state of the step before (after). A change not yet committed is
    // committed first, so it is what Undo takes back.
    void undo();
    void redo();

private:
    struct State {
        PatchRecord patch;
        SeqRecord::Bytes seq;
        PhraseClip clip;
    };
    State current() const;
    static bool same(const State& a, const State& b);
    // Undo (from the undo stack to the redo stack) or Redo (the other way).
    void travel(std::deque<State>& from, std::deque<State>& to);
    // Puts state onto the panel and the sequencer without making a step of it.
    void apply(const State& state);

    TForm1& panel_;
    TForm3& sequencer_;
    PatchFile& patch_;
    SeqFile& seq_;
    State last_;
    std::deque<State> undo_, redo_;
};

}  // namespace korvane
