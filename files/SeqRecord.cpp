/*
 * Translates the sequence record to and from its flat image using one table of offsets that both
 * directions share. encode and decode pass each field to small helpers that copy a run of integers
 * or bytes, so the two lists of calls have to stay in step. Nothing is range-checked: the caller
 * supplies a buffer of at least kSize bytes, and decoded values are taken as they come.
 */
#include "files/SeqRecord.h"

#include "engine/LittleEndian.h"

namespace korvane {

namespace {

// Where each part of the record lies.
constexpr size_t kVersionAt = 0;
constexpr size_t kReservedAt = 4;
constexpr size_t kNoteAt = 8;
// Each offset is the one before plus that part's size: 8 + 16 * 16 * 4 = 1032 after a table of
// integers, and 4104 + 16 * 16 = 4360 after a table of bytes.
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
// Ties only the end of the last part to the record size; the offsets in between are plain numbers,
// so resizing one part means moving all that follow.
static_assert(kAlternateAt + kPhrases == SeqRecord::kSize);

constexpr auto put32 = putInt32;
constexpr auto get32 = getInt32;

// A [16][16] or [16] array as consecutive elements, phrase-major.
void put32s(uint8_t* out, size_t at, const int32_t* v, size_t n) {
    // The step is 4 bytes per element: SeqNote[1][2] is element 1 * 16 + 2 = 18, stored at 8 + 4 *
    // 18 = 80.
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

constexpr size_t kCells = kPhrases * kSteps;

}  // namespace

// The parts adjoin without gaps, so all kSize bytes of out get written and bytes() can start from
// an uninitialised array.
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

// Overwrites every field, so nothing of the record's earlier content remains.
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

}  // namespace korvane
