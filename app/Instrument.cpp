#include "app/Instrument.h"

#include <stdexcept>
#include <utility>

#include "audio/LiveMidiPort.h"
#include "audio/SwitchedOutput.h"
#include "midi/SwitchedMidiPort.h"
#include "midi/TestMidiPort.h"

namespace korvane {

Instrument::Instrument(const OutputFactory& makeOutput, FileDialog& dialog, Environment environment,
                       MessageBox* messages)
    : InstrumentCore(withModes(makeOutput, environment, Form1.MMDSPMeter1)),
      settings(std::move(environment.settingsPath)),
      midiPort(makeMidiPort(*output, std::move(environment.midiPort))),
      Form3(engine, store, clock, *output),
      Form4(MMWaveFile1, *output, Form1.LEDButton4, Form3, dialog,
            messages != nullptr ? *messages : noMessages()),
      Form5(Form1, Form3, store, dialog,
            environment.dialogFolder.empty() ? executableFolder() : std::move(environment.dialogFolder)) {
    if (!environment.loadFolder.empty()) Form5.dialogs.setOpenFolder(std::move(environment.loadFolder));
    settings.onProblem = [this](const std::string& message) { startupErrors.push_back(message); };
    Form1.LoadSettings = [this] {
        output->setNumBuffers(
            settings.read().ReadInteger(Settings::kAudio, Settings::kBuffers, Settings::kDefaultBuffers));
    };
    // The windows are created in order: the front panel (which builds the voice and its tables),
    // the setup dialog, the sequencer window. A failure in one window's creation is reported
    // and the start goes on.
    Form1.FormCreate();
    // Live mode plays from here to the end; the setup dialog finds Korvane's MIDI port open.
    auto* switched = dynamic_cast<SwitchedOutput*>(output.get());
    live_ = dynamic_cast<LiveStream*>(switched != nullptr ? &switched->current() : output.get());
    if (live_ != nullptr) {
        midi.setShowOnly(true);
        try {
            output->Open();
        } catch (const std::runtime_error& e) {
            startupErrors.emplace_back(e.what());
        }
    }
    // The setup dialog's sound system, stored and saved, is the one the stream opens.
    Form2.SelectAudioSystem = [this](AudioSystem system) { output->setAudioSystem(system); };
    // The playing choices' defaults are the mode's; Live's callback plays with the same choices.
    Form2.LiveDefaults = live_ != nullptr;
    Form2.OnPlayingOptions = [this](const PlayingOptions& o) {
        if (live_ != nullptr) live_->setPlayingOptions(o);
    };
    if (switched != nullptr) Form2.SelectMode = [this](bool live) { return selectMode(live); };
    try {
        Form2.FormCreate();
    } catch (const std::runtime_error& e) {
        startupErrors.emplace_back(e.what());
    }
    // Learned controllers come after the setup dialog's settings and are stored at every change.
    learn.load(settings.read());
    learn.OnBindingsChanged = [this] {
        try {
            settings.update([this](IniFile& ini) { learn.saveTo(ini); });
        } catch (const std::runtime_error&) {
            Form1.show(MidiLearn::kNotSaved);
        }
    };
    midi.OnController = [this](uint8_t controller, uint8_t value) {
        learn.controllerMessage(controller, value);
    };
    // The note table is built: the callback may play.
    if (live_ != nullptr) live_->attachMidi(&voiceMidi, &midiPort->inbox());
    Form3.FormCreate();
    // The sequencer's note labels follow the tuning, from the one read at start-up on.
    Form3.retune(Form2.tuning());
    Form2.OnTuningChanged = [this](const Tuning& t) { Form3.retune(t); };
    control.attachWindows(&windows);
}

// The meter is only remembered by the stream while the panel is built; it counts from Start on.
Instrument::Instrument(const MeteredOutputFactory& makeOutput, FileDialog& dialog, Environment environment,
                       MessageBox* messages)
    : Instrument(OutputFactory([this, &makeOutput](Engine& e) { return makeOutput(e, Form1.MMDSPMeter1); }),
                 dialog, std::move(environment), messages) {}

Instrument::~Instrument() {
    if (live_ != nullptr) live_->shutdown();
}

Instrument::OutputFactory Instrument::withModes(const OutputFactory& makeOutput, const Environment& environment,
                                               DspMeter& meter) {
    if (!environment.makeModeOutput) return makeOutput;
    return [makeOutput, make = environment.makeModeOutput, &meter](Engine& engine) -> std::unique_ptr<OutputStream> {
        return std::make_unique<SwitchedOutput>(makeOutput(engine),
                                                [make, &engine, &meter](bool live) { return make(engine, meter, live); });
    };
}

std::unique_ptr<MidiPort> Instrument::makeMidiPort(OutputStream& output, std::unique_ptr<MidiPort> given) {
    std::unique_ptr<MidiPort> standing = given ? std::move(given) : std::make_unique<TestMidiPort>();
    auto* switched = dynamic_cast<SwitchedOutput*>(&output);
    auto* live = dynamic_cast<LiveStream*>(switched != nullptr ? &switched->current() : &output);
    if (switched == nullptr) return live != nullptr ? std::make_unique<LiveMidiPort>(*live) : std::move(standing);
    auto port = std::make_unique<SwitchedMidiPort>(std::move(standing));
    if (live != nullptr) port->replace(std::make_unique<LiveMidiPort>(*live));
    return port;
}

bool Instrument::selectMode(bool live) {
    auto* switched = dynamic_cast<SwitchedOutput*>(output.get());
    auto* port = dynamic_cast<SwitchedMidiPort*>(midiPort.get());
    if (switched != nullptr && port != nullptr && live != output->live()) switchTo(live, *switched, *port);
    return store.SeqRunning;
}

void Instrument::switchTo(bool live, SwitchedOutput& switched, SwitchedMidiPort& port) {
    // Live's port hears the stream about to go: it goes first.
    port.replace(nullptr);
    live_ = nullptr;
    switched.select(live);
    // The keys held go on to the handler that plays from now on, so that their key-up releases.
    live_ = dynamic_cast<LiveStream*>(&switched.current());
    MidiHandler& from = live_ != nullptr ? midi : voiceMidi;
    MidiHandler& to = live_ != nullptr ? voiceMidi : midi;
    to.HeldNotes = std::exchange(from.HeldNotes, 0);
    midi.setShowOnly(live_ != nullptr);
    if (live_ == nullptr) {
        // Classic's sequencer runs whenever its stream does.
        engine.holdStepClock(false);
        return;
    }
    port.replace(std::make_unique<LiveMidiPort>(*live_));
    live_->setPlayingOptions(midi.options());
    live_->attachMidi(&voiceMidi, &midiPort->inbox());
}

MessageBox& Instrument::noMessages() {
    struct None final : MessageBox {
        void show(const std::string&) override {}
    };
    static None none;
    return none;
}

}  // namespace korvane
