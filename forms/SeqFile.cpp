/*
 * Carries a sequence between the sequencer's store, the CurSeq image and a file. Saving captures
 * the store into CurSeq and writes its bytes; loading lays the file's bytes over CurSeq, decodes
 * them and replaces the store's sequence between beginReplace and commitReplace. CurSeq lives on
 * between operations, so a short file is completed from what CurSeq last held, not from the
 * sequencer's present content.
 */
#include "forms/SeqFile.h"

#include <algorithm>

#include "files/RecordFile.h"
#include "forms/SequencerWindow.h"

namespace korvane {

SeqFile::SeqFile(SharedDialogs& dialogs, SeqStore& store, TForm3& window, FileDialog& dialog,
                 std::function<void(const std::string&)> showMessage)
    : dialogs_(dialogs),
      dialog_(dialog),
      store_(store),
      window_(window),
      showMessage_(std::move(showMessage)) {}

DialogSetup SeqFile::saveDialogSetup() {
    return {"Korvane - save sequencer data", "KVS",
            "Korvane Sequence file  (*.kvs)|*.kvs|All files (*.*)|*.*"};
}

DialogSetup SeqFile::loadDialogSetup() {
    return {"Korvane - load sequencer data", "KVS",
            "Korvane Sequencer data  (*.kvs)|*.kvs|All files (*.*)|*.*"};
}

void SeqFile::GetCurSeq() { CurSeq = currentSeq(); }

SeqRecord SeqFile::currentSeq() const {
    SeqRecord r;
    r.Version = 3;
    r.Reserved = 0;
    copySequence(r, store_.ui());
    return r;
}

void SeqFile::RestoreSeq() {
    // Written where the tick does not read, shown and limited, then handed over whole.
    copySequence(store_.beginReplace(), CurSeq);
    window_.SeqInit();
    store_.commitReplace();
}

// Unlike SeqInit, ReloadShown leaves CurPhrase alone, which is what keeps the phrase in place.
void SeqFile::RestoreSeqInPlace() {
    copySequence(store_.beginReplace(), CurSeq);
    window_.ReloadShown();
    store_.commitReplace();
}

SaveResult SeqFile::SaveSeq() {
    // Captured before the dialog opens, so CurSeq is replaced even if the user then cancels.
    GetCurSeq();
    const auto path = dialogs_.runSave(dialog_, saveDialogSetup());
    if (!path) return SaveResult::kCancelled;
    const SeqRecord::Bytes image = CurSeq.bytes();
    return writeRecordFile(*path, image.data(), image.size()) ? SaveResult::kSaved : SaveResult::kFailed;
}

std::optional<size_t> SeqFile::LoadSeq() {
    const auto path = dialogs_.runOpen(dialog_, loadDialogSetup());
    if (!path) return std::nullopt;
    // A short file replaces only the front of the image; bytes it lacks keep their content.
    SeqRecord::Bytes image = CurSeq.bytes();
    const size_t got = readRecordFile(*path, image.data(), image.size());
    if (got == 0) return got;
    // loadImage lays the bytes over the same unchanged CurSeq, so the result equals the image read
    // here.
    loadImage(image.data(), got);
    if (showMessage_) showMessage_("LOAD SEQ : " + upperFileName(*path));
    return got;
}

void SeqFile::loadImage(const uint8_t* bytes, size_t got) {
    if (got == 0) return;
    SeqRecord::Bytes image = CurSeq.bytes();
    // Bytes beyond the record's size are dropped; with got 100, bytes 0 to 99 are replaced and the
    // rest stay.
    std::copy(bytes, bytes + std::min(got, image.size()), image.begin());
    CurSeq.decode(image.data());
    RestoreSeq();
}

}  // namespace korvane
