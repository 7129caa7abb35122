/*
 * Moves the patch and the sequence between the program and a file through one byte image,
 * CurState. Saving gathers both records into it and writes it out; loading lays the file's bytes
 * over it, decodes both records and restores them. The image outlives each operation, so what a
 * short file does not supply comes from the last save or load.
 */
#include "forms/StateFile.h"

#include <algorithm>

#include "files/RecordFile.h"

namespace korvane {

DialogSetup stateSaveSetup() {
    return {"Korvane - save patch and sequencer data", "KVB",
            "Korvane state file  (*.kvb)|*.kvb|All files (*.*)|*.*"};
}

DialogSetup stateLoadSetup() {
    // The title's missing space is the dialog's own text.
    return {"Korvane - load patch andsequencer data", "KVB",
            "Korvane state file (*.kvb)|*.kvb|All files (*.*)|*.*"};
}

StateFile::StateFile(SharedDialogs& dialogs, PatchFile& patch, SeqFile& seq, FileDialog& dialog,
                     std::function<void(const std::string&)> showMessage)
    : dialogs_(dialogs), patch_(patch), seq_(seq), dialog_(dialog), showMessage_(std::move(showMessage)) {}

namespace {
void gather(StateRecord::Bytes& state, PatchFile& patch, SeqFile& seq) {
    seq.GetCurSeq();
    seq.CurSeq.encode(state.data() + StateRecord::kSeqOffset);
    patch.GetCurPatch();
    const PatchRecord::Bytes patchBytes = patch.CurPatch.encode();
    std::copy(patchBytes.begin(), patchBytes.end(), state.begin());
}
}  // namespace

SaveResult StateFile::SaveState() {
    // Gathered before the dialog opens, so the file gets the state from the moment of the command,
    // and a cancelled save has still refreshed CurState.
    gather(CurState, patch_, seq_);
    const auto path = dialogs_.runSave(dialog_, stateSaveSetup());
    if (!path) return SaveResult::kCancelled;
    return writeRecordFile(*path, CurState.data(), CurState.size()) ? SaveResult::kSaved
                                                                    : SaveResult::kFailed;
}

bool StateFile::saveStateFile(const std::string& path) {
    gather(CurState, patch_, seq_);
    return writeRecordFile(path, CurState.data(), CurState.size());
}

std::optional<size_t> StateFile::LoadState() {
    const auto path = dialogs_.runOpen(dialog_, stateLoadSetup());
    if (!path) return std::nullopt;
    return loadStateFile(*path);
}

size_t StateFile::loadStateFile(const std::string& path) {
    // Read into a copy, so CurState changes only once loadImage accepts the bytes.
    StateRecord::Bytes image = CurState;
    const size_t got = readRecordFile(path, image.data(), image.size());
    // A file that gives nothing changes nothing (as for patches and sequences).
    if (got == 0) return got;
    loadImage(image.data(), got);
    if (showMessage_) showMessage_("LOAD STATE : " + upperFileName(path));
    return got;
}

void StateFile::loadImage(const uint8_t* bytes, size_t got) {
    if (got == 0) return;
    // With got 100, bytes 0 to 99 are replaced and 100 to 5327 keep the earlier image; both
    // records are then decoded from that mix.
    std::copy(bytes, bytes + std::min(got, CurState.size()), CurState.begin());
    PatchRecord::Bytes patchBytes;
    std::copy(CurState.begin(), CurState.begin() + PatchRecord::kSize, patchBytes.begin());
    patch_.CurPatch = PatchRecord::decode(patchBytes);
    seq_.CurSeq.decode(CurState.data() + StateRecord::kSeqOffset);
    seq_.RestoreSeq();
    patch_.RestorePatch();
}

}  // namespace korvane
