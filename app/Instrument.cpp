#include "app/Instrument.h"

namespace korvane {

Instrument::Instrument(const OutputFactory& makeOutput, FileDialog& dialog)
    : output(makeOutput(engine)), Form3(engine, store, clock, *output), Form5(Form1, Form3, store, dialog) {
    // The windows are created in order: the front panel (which builds the voice and its tables),
    // the setup dialog, the sequencer window.
    Form1.FormCreate();
    midi.HeldNotes = 0;
    midi.OnController = [this](uint8_t controller, uint8_t value) { learn.controllerMessage(controller, value); };
    Form3.FormCreate();
}

}  // namespace korvane
