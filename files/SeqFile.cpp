/*
 * Converts sequencer data to and from a 5068-byte little-endian image and moves that image between
 * disk and the sequencer. Saving copies the store's data into CurSeq, encodes it and writes it to
 * the chosen path. Loading lays the file's bytes over the image of CurSeq, decodes the result and
 * passes it to the store through RestoreSeq. CurSeq keeps its content between commands, so it also
 * supplies whatever a short file lacks.
 */
#include "files/SeqFile.h"

#include <algorithm>

#include "files/LittleEndian.h"
#include "files/RecordFile.h"
#include "sequencer/SequencerWindow.h"

namespace korvane {

namespace {

// Where each part of the record lies.
constexpr size_t kVersionAt = 0;
// Each offset is the previous one plus the size of the part there: 8 + 256 * 4 = 1032 after a
// 32-bit array, 4104 + 256 = 4360 after a byte array. They are the file format, so moving one
// makes existing files decode differently. The static_assert checks only where the last part ends.
constexpr size_t kReservedAt = 4;
constexpr size_t kNoteAt = 8;
constexpr size_t kSpare1At = 1032;
constexpr size_t kSpare2At = 2056;
constexpr size_t kOctaveAt = 3080;
constexpr size_t kPlayAt = 4104;
constexpr size_t kStretchAt = 4360;
constexpr size_t kSpareFlagAt = 4616;
constexpr size_t kStepsAt = 4872;
constexpr size_t kGateAt = 4936;
constexpr size_t kTempoAt = 5000;
constexpr size_t kForwardAt = 5004;
constexpr size_t kReverseAt = 5020;
constexpr size_t kRandomAt = 5036;
constexpr size_t kAlternateAt = 5052;
static_assert(kAlternateAt + kPhrases == SeqRecord::kSize);

constexpr auto put32 = putInt32;
constexpr auto get32 = getInt32;

// A [16][16] or [16] array as consecutive elements, phrase-major.
void put32s(uint8_t* out, size_t at, const int32_t* v, size_t n) {
    for (size_t i = 0; i < n; ++i) put32(out, at + 4 * i, v[i]);
}
void get32s(const uint8_t* in, size_t at, int32_t* v, size_t n) {
    for (size_t i = 0; i < n; ++i) v[i] = get32(in, at + 4 * i);
}
void putBytes(uint8_t* out, size_t at, const uint8_t* v, size_t n) {
    for (size_t i = 0; i < n; ++i) out[at + i] = v[i];
}
void getBytes(const uint8_t* in, size_t at, uint8_t* v, size_t n) {
    for (size_t i = 0; i < n; ++i) v[i] = in[at + i];
}

// Phrase p, step s is element p * 16 + s: indices 2 and 3 give element 35, so that note starts at
// byte 8 + 4 * 35 = 148.
constexpr size_t kCells = kPhrases * kSteps;

}  // namespace

// The parts adjoin without gaps, so all kSize bytes of out are written. bytes() relies on this,
// because its array starts uninitialised.
void SeqRecord::encode(uint8_t* out) const {
    put32(out, kVersionAt, Version);
    put32(out, kReservedAt, Reserved);
    put32s(out, kNoteAt, &SeqNote[0][0], kCells);
    put32s(out, kSpare1At, &SeqSpare1[0][0], kCells);
    put32s(out, kSpare2At, &SeqSpare2[0][0], kCells);
    put32s(out, kOctaveAt, &SeqOctave[0][0], kCells);
    putBytes(out, kPlayAt, &SeqPlay[0][0], kCells);
    putBytes(out, kStretchAt, &SeqStretch[0][0], kCells);
    putBytes(out, kSpareFlagAt, &SeqSpareFlag[0][0], kCells);
    put32s(out, kStepsAt, PhraseSteps, kPhrases);
    put32s(out, kGateAt, PhraseGate, kPhrases);
    put32(out, kTempoAt, SeqTempo);
    putBytes(out, kForwardAt, PhraseForward, kPhrases);
    putBytes(out, kReverseAt, PhraseReverse, kPhrases);
    putBytes(out, kRandomAt, PhraseRandom, kPhrases);
    putBytes(out, kAlternateAt, PhraseAlternate, kPhrases);
}

// Takes the values as they stand, Version included, and checks no range. in must hold all kSize
// bytes, which is why a load completes a short file before it gets here.
void SeqRecord::decode(const uint8_t* in) {
    Version = get32(in, kVersionAt);
    Reserved = get32(in, kReservedAt);
    get32s(in, kNoteAt, &SeqNote[0][0], kCells);
    get32s(in, kSpare1At, &SeqSpare1[0][0], kCells);
    get32s(in, kSpare2At, &SeqSpare2[0][0], kCells);
    get32s(in, kOctaveAt, &SeqOctave[0][0], kCells);
    getBytes(in, kPlayAt, &SeqPlay[0][0], kCells);
    getBytes(in, kStretchAt, &SeqStretch[0][0], kCells);
    getBytes(in, kSpareFlagAt, &SeqSpareFlag[0][0], kCells);
    get32s(in, kStepsAt, PhraseSteps, kPhrases);
    get32s(in, kGateAt, PhraseGate, kPhrases);
    SeqTempo = get32(in, kTempoAt);
    getBytes(in, kForwardAt, PhraseForward, kPhrases);
    getBytes(in, kReverseAt, PhraseReverse, kPhrases);
    getBytes(in, kRandomAt, PhraseRandom, kPhrases);
    getBytes(in, kAlternateAt, PhraseAlternate, kPhrases);
}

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

namespace {

// Every persistent field, from the sequencer's data to the record or back: the two have the
// same field names.
template <class To, class From>
void copySequence(To& to, const From& from) {
    to.SeqTempo = from.SeqTempo;
    for (int p = 0; p < kPhrases; ++p) {
        for (int s = 0; s < kSteps; ++s) {
            to.SeqNote[p][s] = from.SeqNote[p][s];
            to.SeqSpare1[p][s] = from.SeqSpare1[p][s];
            to.SeqSpare2[p][s] = from.SeqSpare2[p][s];
            to.SeqOctave[p][s] = from.SeqOctave[p][s];
            to.SeqPlay[p][s] = from.SeqPlay[p][s];
            to.SeqStretch[p][s] = from.SeqStretch[p][s];
            to.SeqSpareFlag[p][s] = from.SeqSpareFlag[p][s];
        }
        to.PhraseSteps[p] = from.PhraseSteps[p];
        to.PhraseGate[p] = from.PhraseGate[p];
        to.PhraseForward[p] = from.PhraseForward[p];
        to.PhraseReverse[p] = from.PhraseReverse[p];
        to.PhraseRandom[p] = from.PhraseRandom[p];
        to.PhraseAlternate[p] = from.PhraseAlternate[p];
    }
}

}  // namespace

void SeqFile::GetCurSeq() { CurSeq = currentSeq(); }

SeqRecord SeqFile::currentSeq() const {
    SeqRecord r;
    // copySequence does not touch these two, so a save writes 3 and 0 whatever an earlier load put
    // into CurSeq.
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

SaveResult SeqFile::SaveSeq() {
    // Captured before the dialog opens: the file gets the sequence as it was when the command
    // began, and CurSeq has changed even if the user then cancels.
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
    // A 10-byte file gives got = 10: it replaces Version, Reserved and the low two bytes of
    // SeqNote[0][0], and the rest stays as in CurSeq.
    const size_t got = readRecordFile(*path, image.data(), image.size());
    if (got == 0) return got;
    loadImage(image.data(), got);
    if (showMessage_) showMessage_("LOAD SEQ : " + upperFileName(*path));
    return got;
}

void SeqFile::loadImage(const uint8_t* bytes, size_t got) {
    if (got == 0) return;
    SeqRecord::Bytes image = CurSeq.bytes();
    // min drops anything beyond the record, so a larger got cannot overrun image. After LoadSeq
    // this repeats the overlay already made there; a caller that passes only the file's own bytes
    // needs it.
    std::copy(bytes, bytes + std::min(got, image.size()), image.begin());
    CurSeq.decode(image.data());
    RestoreSeq();
}

}  // namespace korvane
