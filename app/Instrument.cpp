#include "app/Instrument.h"

namespace korvane {

Instrument::Instrument(const OutputFactory& makeOutput, FileDialog& dialog, std::string dialogFolder)
    : output(makeOutput(engine)),
      Form3(engine, store, clock, *output),
      Form5(Form1, Form3, store, dialog, std::move(dialogFolder)) {
    // The windows are created in order: the front panel (which builds the voice and its tables),
    // the setup dialog, the sequencer window.
    Form1.FormCreate();
    midi.HeldNotes = 0;
    Form3.FormCreate();
}

}  // namespace korvane
