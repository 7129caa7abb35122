/*
 * Connects the sequencer's controls to the store, the clock and the output. An edit runs a
 * control's handler, which writes the store's data for shownPhrase_; reload goes the other way,
 * and the values it sets can run those same handlers. Playback reports back through clock events,
 * which applyEvents turns into step lights and phrase reloads as they are heard. The phrase shown
 * can therefore lag behind store_.CurPhrase, the one being played, and the code has to pick the
 * right one of the two.
 */
#include "forms/SequencerWindow.h"

#include "engine/Engine.h"
#include "sequencer/OutputControl.h"
#include "sequencer/SeqClock.h"
#include "sequencer/StepNames.h"

namespace korvane {

// Row n - 1 belongs to step n. The names cannot be computed from n: the second Edit counts down
// from 32 to 17 and the speed button numbers have gaps.
const StepColumnNames kStepColumnNames[kSteps] = {
    {"MMSlider1", "Edit1", "MMWheel1", "Edit32", "MMSpeedButton20", "LEDButton21", "MMLED1"},
    {"MMSlider2", "Edit2", "MMWheel2", "Edit31", "MMSpeedButton21", "LEDButton22", "MMLED2"},
    {"MMSlider3", "Edit3", "MMWheel3", "Edit30", "MMSpeedButton28", "LEDButton23", "MMLED3"},
    {"MMSlider4", "Edit4", "MMWheel4", "Edit29", "MMSpeedButton31", "LEDButton24", "MMLED4"},
    {"MMSlider5", "Edit5", "MMWheel5", "Edit28", "MMspeedButton34", "LEDButton25", "MMLED5"},
    {"MMSlider6", "Edit6", "MMWheel6", "Edit27", "MMSpeedButton35", "LEDButton26", "MMLED6"},
    {"MMSlider7", "Edit7", "MMWheel7", "Edit26", "MMSpeedButton38", "LEDButton27", "MMLED7"},
    {"MMSlider8", "Edit8", "MMWheel8", "Edit25", "MMSpeedButton41", "LEDButton28", "MMLED8"},
    {"MMSlider9", "Edit9", "MMWheel9", "Edit24", "MMSpeedButton45", "LEDButton29", "MMLED9"},
    {"MMSlider10", "Edit10", "MMWheel10", "Edit23", "MMSpeedButton48", "LEDButton30", "MMLED10"},
    {"MMSlider11", "Edit11", "MMWheel11", "Edit22", "MMspeedButton51", "LEDButton31", "MMLED11"},
    {"MMSlider12", "Edit12", "MMWheel12", "Edit21", "MMSpeedButton54", "LEDButton32", "MMLED12"},
    {"MMSlider13", "Edit13", "MMWheel13", "Edit20", "MMSpeedButton57", "LEDButton33", "MMLED13"},
    {"MMSlider14", "Edit14", "MMWheel14", "Edit19", "MMSpeedButton60", "LEDButton34", "MMLED14"},
    {"MMSlider15", "Edit15", "MMWheel15", "Edit18", "MMSpeedButton63", "LEDButton35", "MMLED15"},
    {"MMSlider16", "Edit16", "MMWheel16", "Edit17", "MMSpeedButton66", "LEDButton36", "MMLED16"},
};

// Entry p - 1 belongs to phrase p. The numbers jump after the second, so phrase 3 is LEDButton6.
const char* const kPhraseButtonNames[kPhrases] = {
    "LEDButton1",  "LEDButton2",  "LEDButton6",  "LEDButton7",  "LEDButton8",  "LEDButton9",
    "LEDButton10", "LEDButton11", "LEDButton12", "LEDButton13", "LEDButton14", "LEDButton15",
    "LEDButton16", "LEDButton17", "LEDButton18", "LEDButton19",
};

// The order matters: handlers are attached first, then Loaded is called on the controls, then
// FormCreate sets the starting values through them.
TForm3::TForm3(Engine& engine, SeqStore& store, SeqClock& clock, OutputControl& output)
    : engine_(engine),
      store_(store),
      clock_(clock),
      output_(output),
      directionGroup_{&HemisphereButton1, &HemisphereButton2, &HemisphereButton3, &HemisphereButton4} {
    for (int n = 1; n <= kSteps; ++n) {
        StepColumn& c = column(n);
        c.MMSlider.OnChange = [this, n] { MMSliderChange(n); };
        c.MMWheel.OnChange = [this, n] { MMWheelChange(n); };
        c.Play.OnClick = [this, n] { PlayClick(n); };
        c.Stretch.OnClick = [this, n] { StretchClick(n); };
    }
    for (int p = 1; p <= kPhrases; ++p) {
        // Phrase buttons do not toggle: the handlers set their LEDs.
        phraseButton(p) = LedSwitch(kRed, p == 1, LedSwitch::Press::Stays);
        phraseButton(p).OnClick = [this, p] { PhraseChange(p); };
    }
    LEDButton20.OnClick = [this] { LEDButton20Click(); };
    MMledspin2.OnChange = [this] { MMLEDSpin2Change(); };
    MMLedspin1.OnChange = [this] { MMLEDSpin1Change(); };
    GateSlider1.OnChange = [this] { GateSlider1Change(); };
    // The index is cast to a Direction, so the group's order, the enum's and that of the flags in
    // showDirection must agree.
    for (size_t i = 0; i < directionGroup_.size(); ++i)
        directionGroup_[i]->OnClick = [this, i] { HemisphereButtonClick(static_cast<Direction>(i)); };
    clock_.setStream(&output_);
    HemisphereButton1.Down = true;
    HemisphereButton1.Color = kRed;
    // Built: from here every change runs its handler, and the creation handler relies on that.
    for (StepColumn& c : columns_) {
        c.MMSlider.Loaded();
        c.MMWheel.Loaded();
        c.Play.Loaded();
        c.Stretch.Loaded();
    }
    for (LedSwitch& b : phraseButtons_) b.Loaded();
    LEDButton20.Loaded();
    MMledspin2.Loaded();
    MMLedspin1.Loaded();
    GateSlider1.Loaded();
    FormCreate();
}

// Either may be null, when no main window is attached; the users of these pointers check for that.
void TForm3::attachMainWindowSwitches(LedSwitch* play, LedSwitch* show) {
    mainPlay_ = play;
    mainShow_ = show;
}

void TForm3::Show() {
    Visible = true;
    if (OnVisibleChange) OnVisibleChange(true);
}

void TForm3::Hide() {
    Visible = false;
    if (OnVisibleChange) OnVisibleChange(false);
}

// ---- start-up, reload ----

void TForm3::FormCreate() {
    for (int i = 0; i < kNoteMax; ++i) NoteNames[i] = std::string(tableNoteName(i + 1));
    // The defaults must be in the store before UpdateTracks copies them to the controls.
    store_.ui().setDefaults();
    UpdateTracks();
    store_.CurStep = 1;
    store_.PassEnded = false;
    store_.NextPhrase = 1;
    LitStepLed = 1;
    for (int n = 1; n <= kSteps; ++n) MMWheelChange(n);
    CurPhraseButton = 1;
    NextPhraseButton = 1;
    MMLedspin1.setValue(120);
    // Called directly as well, since a box that already shows 120 runs no handler and the clock
    // would get no tempo.
    tempoConversion();
    gateConversion();
}

void TForm3::SeqInit() {
    // Changes the tick made before come first, or a late reload would show their phrase.
    applyEvents(true);
    store_.CurPhrase = 1;
    UpdateTracks();
}

void TForm3::ReloadShown() {
    applyEvents(true);
    UpdateTracks();
}

// CurPhrase is limited because reload uses it as an array index.
void TForm3::UpdateTracks() { reload(limited(store_.CurPhrase, 1, kPhrases)); }

void TForm3::reload(int p) {
    // Set before any control changes: the handlers write to shownPhrase_, and would otherwise put
    // the new phrase's values into the phrase shown before.
    shownPhrase_ = p;
    SeqData& d = store_.ui();
    // After a reload the store holds exactly what the controls show, also where a control
    // already showed the limited value and so runs no handler.
    d.limitPhrase(p);
    d.limitTempo();

    // Read first: the handlers fired below write the store.
    int32_t notes[kSteps], octaves[kSteps];
    for (int n = 0; n < kSteps; ++n) {
        notes[n] = d.SeqNote[p - 1][n];
        octaves[n] = d.SeqOctave[p - 1][n];
    }
    for (int n = 1; n <= kSteps; ++n) {
        StepColumn& c = column(n);
        c.MMSlider.setValue(notes[n - 1]);
        // Set here too, for a slider whose value did not change and so ran no handler.
        c.NoteDisplay = ShowChange(c.MMSlider.Value());
    }
    for (int n = 1; n <= kSteps; ++n) {
        column(n).MMWheel.setValue(octaves[n - 1]);
        MMWheelChange(n);
    }
    UpdateStuff();
}

// Fills the controls that reload has not: steps, tempo, gate, switches and direction. Handlers run
// by setValue write the same values back to the store, and pass tempo and gate on to the clock.
void TForm3::UpdateStuff() {
    const int p = shownPhrase_;
    SeqData& d = store_.ui();
    MMledspin2.setValue(d.PhraseSteps[p - 1]);
    MMLedspin1.setValue(d.SeqTempo);
    GateSlider1.setValue(d.PhraseGate[p - 1]);
    // A switch shows on exactly when the tick treats its flag as set.
    for (int n = 1; n <= kSteps; ++n) column(n).Play.setStateOn(d.SeqPlay[p - 1][n - 1] == 1);
    for (int n = 1; n <= kSteps; ++n) column(n).Stretch.setStateOn(d.SeqStretch[p - 1][n - 1] != 0);
    showDirection(p);
}

void TForm3::showDirection(int p) {
    const SeqData& d = store_.ui();
    // The flags are independent in the stored data, so a loaded phrase with none equal to 1 shows
    // no direction at all.
    const bool set[4] = {d.PhraseForward[p - 1] == 1, d.PhraseAlternate[p - 1] == 1,
                         d.PhraseReverse[p - 1] == 1, d.PhraseRandom[p - 1] == 1};
    for (size_t i = 0; i < directionGroup_.size(); ++i) {
        directionGroup_[i]->Down = set[i];
        directionGroup_[i]->Color = set[i] ? kRed : kMaroon;
    }
}

// ---- step columns ----

void TForm3::MMSliderChange(int n) {
    const int32_t position = column(n).MMSlider.Value();
    TrackChange(n, position);
    column(n).NoteDisplay = ShowChange(position);
}

void TForm3::TrackChange(int n, int32_t position) { store_.ui().SeqNote[shownPhrase_ - 1][n - 1] = position; }

void TForm3::MMWheelChange(int n) {
    const int32_t value = column(n).MMWheel.Value();
    // The display is relative to 3, while the store keeps the wheel's own value: 5 is stored as 5
    // and shown as 2 up.
    column(n).OctaveDisplay = sintTOstr(value - 3);
    store_.ui().SeqOctave[shownPhrase_ - 1][n - 1] = value;
}

void TForm3::PlayClick(int n) {
    // The switch toggles after its handler, so StateOn is the old state: on now means the step is
    // being switched off. StretchClick works the same way.
    store_.ui().SeqPlay[shownPhrase_ - 1][n - 1] = column(n).Play.StateOn() ? 0 : 1;
}

void TForm3::StretchClick(int n) {
    store_.ui().SeqStretch[shownPhrase_ - 1][n - 1] = column(n).Stretch.StateOn() ? 0 : 1;
}

// Changes only the names on display; the slider positions and stored notes stay as they are.
void TForm3::retune(const Tuning& t) {
    for (int i = 0; i < kNoteMax; ++i) {
        // Position p at octave 3 plays table index p + 61, MIDI key p + 49.
        NoteNames[i] = t.kind == TuningKind::Table ? std::string(tableNoteName(i + 1)) : keyLabel(t, i + 1 + 49);
    }
    // The sliders do not move, so no handler would refresh the texts.
    for (int n = 1; n <= kSteps; ++n) column(n).NoteDisplay = ShowChange(column(n).MMSlider.Value());
}

std::string TForm3::ShowChange(int32_t number) const {
    // Positions count from 1 and the array from 0; position 0 and others out of range show an
    // empty text.
    if (number < 1 || number > kNoteMax) return {};
    return NoteNames[number - 1];
}

std::string TForm3::sintTOstr(int32_t n) { return signedText(n); }

// ---- phrases ----

void TForm3::PhraseChange(int phrase) {
    if (store_.SeqRunning) {
        // Queued: it becomes current when the running pass ends or playback stops.
        store_.NextPhrase = phrase;
        // Aqua marks a phrase as queued but not yet current.
        phraseButton(phrase).setColorOn(kAqua);
        phraseButton(phrase).setStateOn(true);
        // Only a button still aqua is put out. With 2 queued, choosing 5 turns 2 off; once 5 has
        // become current, showPhraseCurrent has made it red, and choosing 7 then leaves 5 lit.
        LedSwitch& earlier = phraseButton(NextPhraseButton);
        if (NextPhraseButton != phrase && earlier.ColorOn() == kAqua) {
            earlier.setColorOn(kRed);
            earlier.setStateOn(false);
        }
        NextPhraseButton = phrase;
        return;
    }
    // Stopped, the change takes effect at once. The old button goes off before the new one goes
    // on, so choosing the current phrase again leaves it lit.
    store_.CurPhrase = phrase;
    phraseButton(CurPhraseButton).setStateOn(false);
    CurPhraseButton = phrase;
    phraseButton(phrase).setStateOn(true);
    UpdateTracks();
}

void TForm3::Copy1Click() { Clip.copyFrom(store_.ui(), shownPhrase_); }

void TForm3::Paste1Click() {
    Clip.pasteInto(store_.ui(), shownPhrase_);
    UpdateTracks();
}

// ---- right-hand controls ----

void TForm3::LEDButton20Click() { playSwitchClick(LEDButton20, mainPlay_); }

void TForm3::MMLEDSpin2Change() {
    const int32_t steps = MMledspin2.Value();
    // With 5 steps, LEDs 1 to 5 turn red and the rest maroon. This also paints over the lime LED
    // of the playing step until lightStep runs again.
    for (int n = 1; n <= kSteps; ++n) column(n).MMLED.Color = kMaroon;
    for (int n = 1; n <= steps; ++n) column(n).MMLED.Color = kRed;
    store_.ui().PhraseSteps[shownPhrase_ - 1] = steps;
}

void TForm3::MMLEDSpin1Change() { tempoConversion(); }

void TForm3::GateSlider1Change() {
    store_.ui().PhraseGate[shownPhrase_ - 1] = GateSlider1.Value();
    gateConversion();
}

void TForm3::HemisphereButtonClick(Direction d) {
    for (RoundButton* b : directionGroup_) b->Color = kMaroon;
    directionButton(d).Color = kRed;
    SeqData& data = store_.ui();
    const int p = shownPhrase_ - 1;
    // The comparisons store 1 for the chosen direction and 0 for the other three, so a click
    // leaves exactly one flag set.
    data.PhraseForward[p] = d == Direction::Forward;
    data.PhraseReverse[p] = d == Direction::Reverse;
    data.PhraseRandom[p] = d == Direction::Random;
    data.PhraseAlternate[p] = d == Direction::Alternate;
}

void TForm3::tempoConversion() {
    const int32_t tempo = MMLedspin1.Value();
    store_.ui().SeqTempo = tempo;
    clock_.applyTempo(tempo);
    gateConversion();
}

void TForm3::gateConversion() {
    // The clock needs the gate of the phrase being played, so this reads CurPhrase and not
    // shownPhrase_.
    const int p = limited(store_.CurPhrase, 1, kPhrases);
    clock_.applyGate(store_.ui().PhraseGate[p - 1]);
}

// ---- playback ----

void TForm3::playSwitchClick(LedSwitch& pressed, LedSwitch* other) {
    // The pressed switch still shows its old state and toggles itself afterwards; only its partner
    // is set here, so that the two end up alike.
    if (pressed.StateOn()) {
        store_.SeqRunning = false;
        if (other != nullptr) other->setStateOn(false);
        MMSpeedButton2Click();
    } else {
        // Set before the output starts, so that a stream that begins at once already finds the
        // sequencer running.
        store_.SeqRunning = true;
        if (other != nullptr) other->setStateOn(true);
        output_.Start();
    }
}

// No click is behind this stop, so neither switch toggles by itself and both are set off here.
void TForm3::outputLost() {
    LEDButton20.setStateOn(false);
    if (mainPlay_ != nullptr) mainPlay_->setStateOn(false);
    MMSpeedButton2Click();
}

// Stops playback and rewinds to step 1. The output is stopped before the step is reset, because a
// clock still ticking could move CurStep on again.
void TForm3::MMSpeedButton2Click() {
    store_.SeqRunning = false;
    engine_.uiReleaseNote();
    output_.Stop();
    // From here the clock stands still.
    store_.CurStep = 1;
    clock_.DoneSeq();
    poll();
    engine_.clearDelay();
}

void TForm3::FormClose() {
    MMSpeedButton2Click();
    if (mainShow_ != nullptr) mainShow_->setStateOn(false);
    Hide();
}

// Applies the clock's events in order. While the output runs, an event waits until the device has
// played up to it, so lights follow the sound and not the earlier computing of it; with all set,
// or the output stopped, nothing waits.
void TForm3::applyEvents(bool all) {
    const bool waitForDevice = !all && output_.running();
    const uint64_t heard = output_.playPosition();
    WindowEvent e;
    // The held event goes first, as it was taken from the queue before those still in it.
    while (held_ ? (e = *held_, true) : clock_.nextEvent(e)) {
        // With 1000 heard, an event for 1200 is kept in held_, since nextEvent has already removed
        // it from the queue; a call that finds 1300 heard applies it. Those behind it stay queued.
        if (waitForDevice && e.heardAt > heard) {
            held_ = e;
            break;
        }
        held_.reset();
        if (e.kind == WindowEvent::kStepLit) {
            lightStep(e.number);
        } else {
            // The phrase that became current then, as a reload at that moment would have shown
            // it; a later change follows with its own event.
            showPhraseCurrent(e.number);
            reload(e.number);
        }
    }
    // After a loss the remaining events no longer tell the whole story, so they are discarded and
    // the window is rebuilt from the present state.
    if (clock_.takeEventsLost()) {
        held_.reset();
        while (clock_.nextEvent(e)) {
        }
        showPhraseCurrent(limited(store_.CurPhrase, 1, kPhrases));
        UpdateTracks();
        // Last, because the reload before it can repaint the step LEDs.
        lightStep(clock_.litStep());
    }
}

void TForm3::lightStep(int32_t step) {
    // The old LED is repainted first, so lighting the same step again leaves it lime. The step is
    // used as a column number and must be within 1 to kSteps.
    column(LitStepLed).MMLED.Color = kRed;
    column(step).MMLED.Color = kLime;
    LitStepLed = step;
}

void TForm3::showPhraseCurrent(int32_t phrase) {
    LedSwitch& old = phraseButton(CurPhraseButton);
    // Old before new, so a phrase that is already current stays lit. Red also ends the queued mark
    // that PhraseChange looks for.
    old.setColorOn(kRed);
    old.setStateOn(false);
    phraseButton(phrase).setColorOn(kRed);
    phraseButton(phrase).setStateOn(true);
    CurPhraseButton = phrase;
}

}  // namespace korvane
