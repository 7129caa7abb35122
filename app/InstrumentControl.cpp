/*
 * Turns a host's requests (knobs, phrases, tempo, loads, blocks to render) into changes of the
 * instrument. With windows attached, an operation that has a window side is handed over and
 * returns; otherwise the code writes the positions, the sequence store and the engine itself and
 * keeps in its own fields what the windows would hold. Phrase, tempo and gate changes meet in
 * showPhrase and the two conversions, which pass the result to the clock. Loads lay bytes over a
 * kept record image, decode it and apply it, while patch, sequence and state build records from
 * the live values.
 */
#include "app/InstrumentControl.h"

#include <algorithm>
#include <iterator>

#include "controls/ControlTable.h"
#include "engine/Knobs.h"

namespace korvane {

void InstrumentControl::start() {
    Engine& e = k_.engine;
    // As the front panel's creation leaves the voice: every selector on its first item.
    e.FilterType = 1;
    // Indexed by the row's combo number, not by its place in the table; applyPatch and patch use
    // the same key.
    for (const SelectorRow& row : kSelectorRows) selected_[row.combo] = 0;
    e.InitGlobal();
    e.KeepPlaying = true;
    e.StepSampleCount = 0;
    e.do_sine_table();
    // The setup dialog's, then the sequencer window's.
    k_.midi.HeldNotes = 0;
    k_.notes.CalcFreqs();
    k_.clock.setStream(k_.output.get());
    k_.store.ui().setDefaults();
    k_.store.CurStep = 1;
    k_.store.PassEnded = false;
    k_.store.NextPhrase = 1;
    showPhrase(limited(k_.store.CurPhrase, 1, kPhrases));
    // Set after showPhrase, which may have taken the tempo from the defaults: 120 replaces it, and
    // the conversion writes it back to the store.
    tempo_ = 120;
    tempoConversion();
}

// ---- the sound's controls ----

void InstrumentControl::setKnob(Knob knob, int32_t position) {
    const int n = number(knob);
    // Knob numbers count from 1 and index kKnobRows directly, whereas a patch record keeps knob n
    // at Knobs[n - 1].
    if (n < 1 || n > kWheelCount) return;
    if (windows_) return windows_->setKnob(n, position);
    const KnobRow& r = kKnobRows[n];
    position = std::clamp(position, r.min, r.max);
    // Compared after clamping, so turning a knob further past the end it already rests on computes
    // nothing.
    if (k_.positions.wheel(n) == position) return;
    k_.positions.MMWheel[n] = position;
    // A row without change has its position stored and no parameter computed.
    if (r.change) k_.engine.applyKnob(n);
}

void InstrumentControl::setSwitch(SoundSwitch s, bool on) {
    if (windows_) return windows_->setSwitch(number(s), on);
    k_.positions.soundSwitch(s) = on;
}

bool InstrumentControl::switchOn(SoundSwitch s) const {
    return k_.positions.switchOn(s);
}

void InstrumentControl::select(Selector selector, int itemIndex) {
    const int c = number(selector);
    if (windows_) return windows_->select(c, itemIndex);
    const SelectorRow* row = selectorRow(c);
    // Checked before either write, so selected_ and the engine's selector stay in step when the
    // index is refused.
    if (!row || itemIndex < 0 || itemIndex >= static_cast<int>(row->items.size())) return;
    selected_[c] = itemIndex;
    k_.engine.setSelector(c, itemIndex);
}

int InstrumentControl::selected(Selector selector) const {
    const int c = number(selector);
    return windows_ ? windows_->selected(c) : selected_[c];
}

// ---- playing ----

void InstrumentControl::silenceVoice() {
    Engine& e = k_.engine;
    // Both envelopes need the release stage as well as level 0: in an earlier stage they could
    // rise again from 0.
    e.VolEnvStage = kRelease;
    e.FiltEnvStage = kRelease;
    e.VolEnvLevel = 0;
    e.FiltEnvLevel = 0;
}

// ---- rendering ----

void InstrumentControl::renderBlock(int16_t* out, int frames, const BlockEvent* events, size_t count) {
    // Samples are rendered up to an event, then the event is applied. With 64 frames and events at
    // 10, 10 and 100, samples 0 to 9 are rendered, two messages applied, samples 10 to 63
    // rendered, and the last message applied after them, to be heard from the next block on.
    int done = 0;
    for (size_t i = 0; i < count; ++i) {
        // The minimum is taken unsigned, before the cast, so a very large frame number becomes the
        // block's end and not a negative position.
        const int at = static_cast<int>(std::min<uint32_t>(events[i].frame, static_cast<uint32_t>(frames)));
        // An event at or before the samples already done renders nothing and is applied at the
        // current position.
        if (at > done) {
            render(out + done, at - done);
            done = at;
        }
        midiNow(events[i].status, events[i].data1, events[i].data2);
    }
    if (done < frames) render(out + done, frames - done);
}

// ---- the sequencer ----

void InstrumentControl::play() {
    if (windows_) return windows_->setPlaying(true);
    if (k_.store.SeqRunning) return;
    // Set before Start, so the sequencer already counts as running when the stream begins.
    k_.store.SeqRunning = true;
    k_.output->Start();
}

void InstrumentControl::stop() {
    if (windows_) return windows_->setPlaying(false);
    if (!k_.store.SeqRunning) return;
    k_.store.SeqRunning = false;
    k_.engine.uiReleaseNote();
    k_.output->Stop();
    // From here the clock stands still.
    k_.store.CurStep = 1;
    k_.clock.DoneSeq();
    // Takes what the clock has queued, so a phrase made current by the stop is shown, with its
    // tempo and gate, before this returns.
    poll();
    k_.engine.clearDelay();
}

void InstrumentControl::choosePhrase(int phrase) {
    // A number out of range is ignored here, not limited to the nearest phrase.
    if (phrase < 1 || phrase > kPhrases) return;
    if (windows_) return windows_->choosePhrase(phrase);
    // While playing it is queued: it becomes current when the pass ends or playback stops.
    if (k_.store.SeqRunning) {
        k_.store.NextPhrase = phrase;
        return;
    }
    k_.store.CurPhrase = phrase;
    showPhrase(phrase);
}

void InstrumentControl::setTempo(int32_t tempo) {
    if (windows_) return windows_->setTempo(tempo);
    tempo = limited(tempo, kTempoMin, kTempoMax);
    // Compared after limiting: 300 becomes 280 and does nothing if 280 is set. A step length given
    // by the host also survives an unchanged tempo; useOwnTempo converts without this test.
    if (tempo == tempo_) return;
    tempo_ = tempo;
    tempoConversion();
}

void InstrumentControl::useOwnTempo() {
    if (windows_) return windows_->useOwnTempo();
    tempoConversion();
}

// The current phrase stays; the zeroed count gives step 1 its full length.
void InstrumentControl::restartSequence() {
    k_.store.CurStep = 1;
    k_.engine.StepSampleCount = 0;
}

void InstrumentControl::setHostStep(int32_t samples) {
    Engine& e = k_.engine;
    e.StepSamples = std::max(samples, e.StepSampleCount + samples);
    k_.clock.applyGate(k_.positions.GateSlider1);
}

void InstrumentControl::beginGridStep() {
    // The count reaches the step's end on the next sample: the tick falls on it.
    k_.engine.StepSampleCount = k_.engine.StepSamples - 1;
}

void InstrumentControl::endGridStep(int32_t samples) {
    // A step lengthened for a tempo change is over.
    if (k_.engine.StepSamples == samples) return;
    k_.engine.StepSamples = samples;
    // The gate is applied again after the step length is written, the order tempoConversion keeps
    // too.
    k_.clock.applyGate(k_.positions.GateSlider1);
}

void InstrumentControl::restorePlayPosition(int phrase) {
    // Written before DoneSeq, which makes the queued phrase current; poll then shows it. Unlike
    // stop, this releases no note and leaves the stream and the delay alone.
    k_.store.NextPhrase = phrase;
    k_.store.CurStep = 1;
    k_.clock.DoneSeq();
    poll();
}

void InstrumentControl::editStep(int step, StepField field, int32_t value) {
    if (windows_ || step < 1 || step > kSteps) return;
    // Phrases and steps count from 1, the arrays from 0: step 16 of phrase 2 is [1][15]. Limiting
    // CurPhrase keeps the index inside the table.
    const int p = limited(k_.store.CurPhrase, 1, kPhrases) - 1, s = step - 1;
    SeqData& d = k_.store.ui();
    switch (field) {
        case StepField::kNote:
            d.SeqNote[p][s] = limited(value, kNoteMin, kNoteMax);
            break;
        case StepField::kOctave:
            d.SeqOctave[p][s] = limited(value, kOctaveMin, kOctaveMax);
            break;
        case StepField::kPlay:
            d.SeqPlay[p][s] = value != 0;
            break;
        case StepField::kStretch:
            d.SeqStretch[p][s] = value != 0;
            break;
    }
}

void InstrumentControl::editPhrase(PhraseField field, int32_t value) {
    if (windows_) return;
    const int p = limited(k_.store.CurPhrase, 1, kPhrases) - 1;
    SeqData& d = k_.store.ui();
    switch (field) {
        case PhraseField::kSteps:
            d.PhraseSteps[p] = limited(value, kStepsMin, kStepsMax);
            break;
        case PhraseField::kGate:
            // gate_ follows the edit, so a later showPhrase finds no difference and does not
            // convert again. The phrase's value must be stored before gateConversion, which reads
            // it from there.
            gate_ = limited(value, kGateMin, kGateMax);
            d.PhraseGate[p] = gate_;
            gateConversion();
            break;
        case PhraseField::kDirection:
            // One flag set, as the direction buttons leave them; anything else changes nothing.
            if (value < 0 || value > 3) return;
            d.PhraseForward[p] = value == 0;
            d.PhraseAlternate[p] = value == 1;
            d.PhraseReverse[p] = value == 2;
            d.PhraseRandom[p] = value == 3;
            break;
    }
}

// Copy and paste each read CurPhrase when called: copying in phrase 2, choosing 5 and pasting
// overwrites the steps of 5.
void InstrumentControl::copyPhrase() {
    if (windows_) return;
    clip_.copyFrom(k_.store.ui(), limited(k_.store.CurPhrase, 1, kPhrases));
}

void InstrumentControl::pastePhrase() {
    if (windows_) return;
    const int p = limited(k_.store.CurPhrase, 1, kPhrases);
    clip_.pasteInto(k_.store.ui(), p);
    // Shown again, so a clipboard never filled stores notes and octaves limited to 1.
    showPhrase(p);
}

void InstrumentControl::tempoConversion() {
    k_.store.ui().SeqTempo = tempo_;
    k_.clock.applyTempo(tempo_);
    gateConversion();
}

void InstrumentControl::gateConversion() {
    const int p = limited(k_.store.CurPhrase, 1, kPhrases);
    // Read from the current phrase in the store, not from gate_.
    k_.clock.applyGate(k_.store.ui().PhraseGate[p - 1]);
}

// p must be 1 to kPhrases and already the current phrase, since gateConversion looks up CurPhrase
// and not p.
void InstrumentControl::showPhrase(int p) {
    // As the sequencer window shows a phrase: its values and the tempo limited, and a tempo or
    // gate that differs from the one in effect applied.
    SeqData& d = k_.store.ui();
    d.limitPhrase(p);
    d.limitTempo();
    if (d.SeqTempo != tempo_) {
        tempo_ = d.SeqTempo;
        tempoConversion();
    }
    // Tested even after a tempo change: that conversion applied the stored gate but left gate_ at
    // its old value.
    if (d.PhraseGate[p - 1] != gate_) {
        gate_ = d.PhraseGate[p - 1];
        gateConversion();
    }
}

// ---- loads and saves ----

void InstrumentControl::loadPatch(const uint8_t* bytes, size_t got) {
    if (got == 0) return;
    if (windows_) return windows_->loadPatch(bytes, got);
    // The image is the last patch loaded, not the knobs as turned since. A load of 10 bytes
    // replaces the first 10 and takes the rest from that earlier patch.
    PatchRecord::Bytes image = patchImage_.encode();
    std::copy(bytes, bytes + std::min(got, image.size()), image.begin());
    patchImage_ = PatchRecord::decode(image);
    applyPatch();
}

void InstrumentControl::loadSequence(const uint8_t* bytes, size_t got) {
    if (got == 0) return;
    if (windows_) return windows_->loadSequence(bytes, got);
    SeqRecord::Bytes image = seqImage_.bytes();
    std::copy(bytes, bytes + std::min(got, image.size()), image.begin());
    seqImage_.decode(image.data());
    applySequence();
}

void InstrumentControl::loadState(const uint8_t* bytes, size_t got) {
    if (got == 0) return;
    if (windows_) return windows_->loadState(bytes, got);
    // States have an image of their own. Both records are then decoded from it in full, so even a
    // short load replaces patchImage_ and seqImage_ entirely.
    std::copy(bytes, bytes + std::min(got, stateImage_.size()), stateImage_.begin());
    PatchRecord::Bytes patch;
    std::copy(stateImage_.begin(), stateImage_.begin() + PatchRecord::kSize, patch.begin());
    patchImage_ = PatchRecord::decode(patch);
    seqImage_.decode(stateImage_.data() + StateRecord::kSeqOffset);
    applySequence();
    applyPatch();
}

void InstrumentControl::applyPatch() {
    // As the File menu restores a patch: the knobs turned, the switches and selectors set
    // (an index outside a list selects nothing), then every parameter computed again.
    for (int n = 1; n <= kWheelCount; ++n) setKnob(static_cast<Knob>(n), patchImage_.Knobs[n - 1]);
    for (size_t s = 0; s < std::size(kSwitchRows); ++s)
        k_.positions.soundSwitch(kSwitchRows[s].sw) = patchImage_.Switches[s] != 0;
    for (int s = 0; s < kSelectorCount; ++s) {
        const SelectorRow& row = kSelectorRows[s];
        const int index = patchImage_.Selectors[s];
        // An index outside the list is kept as -1, which patch writes out and a later load reads
        // back as no item.
        selected_[row.combo] = index >= 0 && index < static_cast<int>(row.items.size()) ? index : -1;
    }
    // setKnob computed just the knobs that moved, and before the switches were set; these are
    // computed whether they moved or not.
    for (int n : kDisplayInitKnobs) k_.engine.applyKnob(n);
    for (const SelectorRow& row : kSelectorRows) k_.engine.setSelector(row.combo, selected_[row.combo]);
}

void InstrumentControl::applySequence() {
    // Written where the tick does not read, shown from phrase 1, then handed over whole.
    copySequence(k_.store.beginReplace(), seqImage_);
    // Waiting events are taken before phrase 1 is shown; left in the queue, an older phrase change
    // would be shown over it at the next poll.
    poll();
    k_.store.CurPhrase = 1;
    showPhrase(1);
    k_.store.commitReplace();
}

PatchRecord InstrumentControl::patch() const {
    if (windows_) return windows_->patch();
    // Starts from the loaded image, so whatever is not overwritten below keeps its loaded value.
    PatchRecord r = patchImage_;
    r.Version = PatchRecord::kVersion;
    r.Reserved = 0;
    for (int n = 1; n <= kWheelCount; ++n) r.Knobs[n - 1] = k_.positions.wheel(n);
    for (size_t s = 0; s < std::size(kSwitchRows); ++s) r.Switches[s] = switchOn(kSwitchRows[s].sw) ? 1 : 0;
    for (int s = 0; s < kSelectorCount; ++s) r.Selectors[s] = selected_[kSelectorRows[s].combo];
    return r;
}

// Needs no window branch: the sequence is read from the store with or without windows.
SeqRecord InstrumentControl::sequence() const {
    SeqRecord r;
    r.Version = 3;
    r.Reserved = 0;
    copySequence(r, k_.store.ui());
    return r;
}

StateRecord::Bytes InstrumentControl::state() const {
    // Zero-filled first, so bytes that neither record writes are saved as 0.
    StateRecord::Bytes b{};
    const PatchRecord::Bytes p = patch().encode();
    std::copy(p.begin(), p.end(), b.begin());
    sequence().encode(b.data() + StateRecord::kSeqOffset);
    return b;
}

// ---- what the windows show ----

std::string InstrumentControl::displayLine() const {
    return windows_ ? windows_->displayLine() : std::string();
}

int InstrumentControl::litStep() const { return windows_ ? windows_->litStep() : k_.clock.litStep(); }

void InstrumentControl::poll() {
    if (windows_) return windows_->poll();
    WindowEvent e;
    while (k_.clock.nextEvent(e))
        if (e.kind == WindowEvent::kPhraseCurrent) showPhrase(e.number);
    if (k_.clock.takeEventsLost()) {
        // After a loss the remaining events no longer tell the whole story: they are discarded and
        // the phrase is read from the store.
        while (k_.clock.nextEvent(e)) {
        }
        showPhrase(limited(k_.store.CurPhrase, 1, kPhrases));
    }
}

}  // namespace korvane
