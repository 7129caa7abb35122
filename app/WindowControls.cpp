/*
 * Turns each requested change into an action on the control that a user would operate, and reads
 * state back from the same windows. Nothing is stored here beyond references to the three forms,
 * which must outlive this object.
 */
#include "app/WindowControls.h"

#include "forms/FileOperations.h"
#include "forms/FrontPanel.h"
#include "forms/SequencerWindow.h"

namespace korvane {

void WindowControls::setKnob(int wheel, int32_t position) { panel_.MMWheel(wheel).setValue(position); }

void WindowControls::setSwitch(int button, bool on) {
    LedSwitch& s = panel_.soundSwitch(static_cast<SoundSwitch>(button));
    // A click toggles, so clicking a switch that already stands as wanted would turn it the wrong
    // way.
    if (s.StateOn() != on) s.click();
}

int WindowControls::selected(int combo) const { return panel_.comboBox(combo).ItemIndex(); }

void WindowControls::select(int combo, int itemIndex) { panel_.comboBox(combo).choose(itemIndex); }

void WindowControls::setPlaying(bool on) {
    // The front panel's Play switch; the sequencer window's follows it.
    LedSwitch& play = panel_.LEDButton4;
    // Guarded like setSwitch(): asking for play while playing must not stop it.
    if (play.StateOn() != on) play.click();
}

void WindowControls::choosePhrase(int phrase) { sequencer_.phraseButton(phrase).click(); }

void WindowControls::setTempo(int32_t tempo) { sequencer_.MMLedspin1.setValue(tempo); }

// Runs the tempo control's change handler directly, without setting a new value first.
void WindowControls::useOwnTempo() { sequencer_.MMLEDSpin1Change(); }

void WindowControls::loadPatch(const uint8_t* bytes, size_t got) { files_.patch.loadImage(bytes, got); }

void WindowControls::loadSequence(const uint8_t* bytes, size_t got) { files_.seq.loadImage(bytes, got); }

void WindowControls::loadState(const uint8_t* bytes, size_t got) { files_.state.loadImage(bytes, got); }

PatchRecord WindowControls::patch() const { return files_.patch.currentPatch(); }

std::string WindowControls::displayLine() const { return panel_.MMLEDLABEL1.Caption(); }

int WindowControls::litStep() const { return sequencer_.LitStepLed; }

void WindowControls::poll() { sequencer_.poll(); }

}  // namespace korvane
