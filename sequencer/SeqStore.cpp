#include "sequencer/SeqStore.h"

#include "engine/Engine.h"

namespace korvane {

void SeqData::setDefaults() {
    for (int p = 0; p < kPhrases; ++p) {
        for (int s = 0; s < kSteps; ++s) {
            SeqNote[p][s] = 13;
            SeqSpare1[p][s] = 1;
            SeqSpare2[p][s] = 25;
            SeqOctave[p][s] = 3;
            SeqPlay[p][s] = 1;
            SeqStretch[p][s] = 0;
            SeqSpareFlag[p][s] = 0;
        }
        PhraseSteps[p] = 16;
        PhraseGate[p] = 16384;
        PhraseForward[p] = 1;
        PhraseReverse[p] = 0;
        PhraseRandom[p] = 0;
        PhraseAlternate[p] = 0;
    }
    SeqTempo = 120;
}

namespace {

void storeLimited(Relaxed<int32_t>& field, int32_t lo, int32_t hi) {
    const int32_t v = field.load();
    const int32_t c = limited(v, lo, hi);
    if (c != v) field = c;
}

}  // namespace

void SeqData::limitPhrase(int p) {
    const int i = p - 1;
    for (int s = 0; s < kSteps; ++s) {
        storeLimited(SeqNote[i][s], kNoteMin, kNoteMax);
        storeLimited(SeqOctave[i][s], kOctaveMin, kOctaveMax);
    }
    storeLimited(PhraseSteps[i], kStepsMin, kStepsMax);
    storeLimited(PhraseGate[i], kGateMin, kGateMax);
}

void SeqData::limitTempo() { storeLimited(SeqTempo, kTempoMin, kTempoMax); }

SeqStore::SeqStore(Engine& engine) : engine_(engine) {}

SeqData& SeqStore::beginReplace() {
    int pending = pending_.load();
    int target;
    if (pending >= 0 && pending_.compare_exchange_strong(pending, kBeingWritten)) {
        // An earlier load the render loop has not taken yet: it is overwritten in place.
        target = pending;
    } else {
        // Nothing pending (or just taken): the tick reads ui(), so the other buffer is free.
        target = 1 - uiIndex_;
    }
    uiIndex_ = target;
    return data_[target];
}

void SeqStore::commitReplace() {
    pending_.store(uiIndex_);
    engine_.uiRun(&SeqStore::takePending, this);
}

void SeqStore::takePending(void* self) {
    auto* store = static_cast<SeqStore*>(self);
    int pending = store->pending_.load();
    // A buffer being rewritten is left alone; its own commit brings another hand-over.
    if (pending >= 0 && store->pending_.compare_exchange_strong(pending, kNonePending))
        store->audioIndex_ = pending;
}

}  // namespace korvane
