// The whole instrument without its windows' drawing: the core (engine, MIDI handling, sequencer)
// and the window models around it, created in the application's start-up order, and the control
// through which the hosts change it. The desktop application draws the windows; the offline
// renderer drives the control.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/InstrumentControl.h"
#include "app/InstrumentCore.h"
#include "audio/LiveStream.h"
#include "controls/MessageBox.h"
#include "files/FileDialog.h"
#include "files/Settings.h"
#include "forms/FileOperations.h"
#include "forms/FrontPanel.h"
#include "forms/Keyboards.h"
#include "forms/MidiLearn.h"
#include "forms/RecordingDialog.h"
#include "forms/SequencerSwitches.h"
#include "forms/SequencerWindow.h"
#include "forms/SetupDialog.h"
#include "app/WindowControls.h"
#include "midi/MidiPort.h"

namespace korvane {

class SwitchedMidiPort;
class SwitchedOutput;

class Instrument : public InstrumentCore {
public:
    using OutputFactory = InstrumentCore::OutputFactory;

    // What the instrument finds around it. The defaults (settings kept in memory, no MIDI
    // devices) touch nothing outside the process.
    struct Environment {
        std::string settingsPath;            // Settings::defaultPath() for the user's own
        std::unique_ptr<MidiPort> midiPort;  // null: a port without devices
        std::string dialogFolder;            // where the file dialogs start; empty: the program's folder
        std::string loadFolder;              // where the open dialog starts; empty: dialogFolder
        // Makes a closed stream of one mode (Live's when live, else Classic's), for Save to change
        // the mode while the instrument runs; null: a change takes effect at the next start.
        // midiPort then serves Classic, and Live has the sound device's port.
        std::function<std::unique_ptr<OutputStream>(Engine&, DspMeter&, bool live)> makeModeOutput;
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
    // A live stream stops calling the engine before anything it reaches goes.
    ~Instrument();

    Settings settings;
    std::unique_ptr<MidiPort> midiPort;
    TForm1 Form1{engine};
    // Live mode: the callback's own handler, which plays the notes on the render thread while
    // `midi` shows them and hands controllers on.
    MidiHandler voiceMidi{engine, notes};
    TForm2 Form2{midi, notes, *output, *midiPort, settings, positions.RadioButton1};
    // The keyboards on screen and on the computer, played as MIDI keys are.
    KeyboardNotes keyboardNotes{midi};
    KeyboardStrip keyboardStrip{keyboardNotes};
    ComputerKeyboard computerKeys{keyboardNotes};
    MidiLearn learn{Form1};  // hears midi's channel-1 controllers
    TForm3 Form3;
    SequencerSwitches switches{Form3, Form1.LEDButton3, Form1.LEDButton4};
    TForm4 Form4;
    TForm5 Form5;
    WindowControls windows{Form1, Form3, Form5};
    // The hosts' way in; its changes go through the windows above.
    InstrumentControl control{*this};

    // Errors met while starting (an unreadable settings file, a MIDI device that cannot be
    // opened), for the application to show once its windows are up.
    std::vector<std::string> startupErrors;

    // The stream when it is Live mode's, else null.
    LiveStream* live() const { return live_; }
    // Live's stream in place of Classic's or the other way round, with the stream and MIDI input
    // closed (the setup dialog's Save): the sequence, its place and the sound stay as they are.
    // Only where the environment can make both. Returns whether the sequencer plays.
    bool selectMode(bool live);

private:
    static MessageBox& noMessages();
    static OutputFactory withModes(const OutputFactory& makeOutput, const Environment& environment,
                                   DspMeter& meter);
    static std::unique_ptr<MidiPort> makeMidiPort(OutputStream& output, std::unique_ptr<MidiPort> given);
    void switchTo(bool live, SwitchedOutput& switched, SwitchedMidiPort& port);
    LiveStream* live_ = nullptr;
};

}  // namespace korvane
