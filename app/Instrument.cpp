#include "app/Instrument.h"

namespace korvane {

Instrument::Instrument(const OutputFactory& makeOutput, FileDialog& dialog, MessageBox& messages)
    : output(makeOutput(engine)),
      Form3(engine, store, clock, *output),
      Form4(MMWaveFile1, *output, Form1.LEDButton4, Form3, dialog, messages),
      Form5(Form1, Form3, store, dialog) {
    output->setSink(&MMWaveFile1);
    // The windows are created in order: the front panel (which builds the voice and its tables),
    // the setup dialog, the sequencer window.
    Form1.FormCreate();
    midi.HeldNotes = 0;
    Form3.FormCreate();
}

MessageBox& Instrument::noMessages() {
    struct None final : MessageBox {
        void show(const std::string&) override {}
    };
    static None none;
    return none;
}

}  // namespace korvane
