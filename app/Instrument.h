// The whole instrument without its windows' drawing: engine, front panel, MIDI handling,
// sequencer and file operations, created in the application's start-up order. The desktop
// application draws these; the offline renderer drives them directly.
#pragma once

#include <functional>
#include <memory>

#include "audio/OutputStream.h"
#include "engine/Engine.h"
#include "engine/PanelPositions.h"
#include "files/FileDialog.h"
#include "files/TForm5.h"
#include "midi/MidiHandler.h"
#include "midi/NoteTable.h"
#include "panel/TForm1.h"
#include "sequencer/SeqClock.h"
#include "sequencer/SeqStore.h"
#include "sequencer/SequencerSwitches.h"
#include "sequencer/SequencerWindow.h"

namespace korvane {

class Instrument {
public:
    using OutputFactory = std::function<std::unique_ptr<OutputStream>(Engine&)>;

    // makeOutput makes the stream that plays what the engine renders; dialog answers the file
    // commands, starting in dialogFolder.
    Instrument(const OutputFactory& makeOutput, FileDialog& dialog, std::string dialogFolder = executableFolder());
    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;

    PanelPositions positions;
    Engine engine{positions};
    std::unique_ptr<OutputStream> output;
    TForm1 Form1{engine};
    NoteTable notes;  // built by CalcFreqs when the setup dialog is created
    MidiHandler midi{engine, notes};
    SeqStore store{engine};
    SeqClock clock{engine, notes, store};
    TForm3 Form3;
    SequencerSwitches switches{Form3, Form1.LEDButton3, Form1.LEDButton4};
    TForm5 Form5;
};

}  // namespace korvane
