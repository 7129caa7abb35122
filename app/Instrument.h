// The whole instrument without its windows' drawing: engine, front panel, MIDI handling,
// sequencer and file operations, created in the application's start-up order. The desktop
// application draws these; the offline renderer drives them directly.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/OutputStream.h"
#include "audio/WaveFileRecorder.h"
#include "controls/MessageBox.h"
#include "engine/Engine.h"
#include "engine/PanelPositions.h"
#include "files/FileDialog.h"
#include "files/Settings.h"
#include "forms/FileOperations.h"
#include "forms/FrontPanel.h"
#include "forms/MidiLearn.h"
#include "forms/RecordingDialog.h"
#include "forms/SequencerSwitches.h"
#include "forms/SequencerWindow.h"
#include "forms/SetupDialog.h"
#include "midi/MidiHandler.h"
#include "midi/MidiPort.h"
#include "midi/NoteTable.h"
#include "sequencer/SeqClock.h"
#include "sequencer/SeqStore.h"

namespace korvane {

class Instrument {
public:
    using OutputFactory = std::function<std::unique_ptr<OutputStream>(Engine&)>;

    // What the instrument finds around it. The defaults (settings kept in memory, no MIDI
    // devices) touch nothing outside the process.
    struct Environment {
        std::string settingsPath;            // Settings::defaultPath() for the user's own
        std::unique_ptr<MidiPort> midiPort;  // null: a port without devices
        std::string dialogFolder;            // where the file dialogs start; empty: the program's folder
        std::string loadFolder;              // where the open dialog starts; empty: dialogFolder
    };

    // makeOutput makes the stream that plays what the engine renders; dialog answers the file
    // commands and the recording dialog's Browse; messages shows the recording dialog's
    // errors (null: they are not shown).
    Instrument(const OutputFactory& makeOutput, FileDialog& dialog, Environment environment = {},
               MessageBox* messages = nullptr);
    // The same, for a stream that marks its buffer fills on the front panel's DSP meter.
    using MeteredOutputFactory = std::function<std::unique_ptr<OutputStream>(Engine&, DspMeter&)>;
    Instrument(const MeteredOutputFactory& makeOutput, FileDialog& dialog, Environment environment = {},
               MessageBox* messages = nullptr);
    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;

    PanelPositions positions;
    Engine engine{positions};
    WaveFileRecorder MMWaveFile1;  // the stream's sink: outlives it
    std::unique_ptr<OutputStream> output;
    Settings settings;
    std::unique_ptr<MidiPort> midiPort;
    TForm1 Form1{engine};
    NoteTable notes;  // built by CalcFreqs when the setup dialog is created
    MidiHandler midi{engine, notes};
    TForm2 Form2{midi, notes, *output, *midiPort, settings, positions.RadioButton1};
    MidiLearn learn{Form1};  // hears midi's channel-1 controllers
    SeqStore store{engine};
    SeqClock clock{engine, notes, store};
    TForm3 Form3;
    SequencerSwitches switches{Form3, Form1.LEDButton3, Form1.LEDButton4};
    TForm4 Form4;
    TForm5 Form5;

    // Errors met while starting (an unreadable settings file, a MIDI device that cannot be
    // opened), for the application to show once its windows are up.
    std::vector<std::string> startupErrors;

private:
    static MessageBox& noMessages();
};

}  // namespace korvane
