#include "forms/SetupDialog.h"

#include <algorithm>
#include <stdexcept>

#include "audio/OutputStream.h"

namespace korvane {

TForm2::TForm2(MidiHandler& midi, NoteTable& notes, OutputStream& output, MidiPort& port, Settings& settings,
               Relaxed<bool>& sequencerInternal)
    : RadioButton(sequencerInternal),
      midi_(midi),
      notes_(notes),
      output_(output),
      port_(port),
      settings_(settings) {
    for (const char* name : Settings::kControllerNames) ComboBox2.Items.emplace_back(name);
    for (const char* name : kAudioSystemNames) AudioSystemBox.Items.emplace_back(name);
    AudioSystemBox.setItemIndex(0);
    for (const char* name : kModeNames) ModeBox.Items.emplace_back(name);
    ModeBox.setItemIndex(0);
    RadioButton.setChecked(0);
    CheckBox1.Checked = true;
    RadioButton.OnClick[0] = [this] { RadioButton1Click(); };
    RadioButton.OnClick[1] = [this] { RadioButton2Click(); };
    ComboBox1.OnChange = [this] { ComboBox1Change(); };
    ComboBox2.OnChange = [this] { ComboBox2Change(); };
    SpinEdit3.OnChange = [this] { SpinEdit3Change(); };

    SpinEdit2.Loaded();
    SpinEdit1.Loaded();
    ComboBox1.Loaded();
    ComboBox2.Loaded();
    SpinEdit3.Loaded();
    AudioSystemBox.Loaded();
    ModeBox.Loaded();
}

void TForm2::FormCreate() {
    midi_.HeldNotes = 0;

    const IniFile ini = settings_.read();
    SpinEdit2.setValue(ini.ReadInteger(Settings::kAudio, Settings::kBuffers, Settings::kDefaultBuffers));
    output_.setNumBuffers(SpinEdit2.Value());
    // The stored sound system, which the output stream needs before it opens.
    const AudioSystem system =
        audioSystemFromIndex(ini.ReadInteger(Settings::kAudio, Settings::kSystem, Settings::kDefaultSystem));
    AudioSystemBox.setItemIndex(static_cast<int>(system));
    if (SelectAudioSystem) SelectAudioSystem(audioSystemFromIndex(AudioSystemBox.ItemIndex()));
    ModeBox.setItemIndex(Settings::liveMode(ini) ? 0 : 1);
    const bool live = output_.live();
    CheckBox1.Checked = ini.ReadBool(Settings::kMidi, Settings::kDisabled,
                                     live ? Settings::kLiveDefaultDisabled : Settings::kDefaultDisabled);
    if (live) RadioButton.setChecked(ini.ReadInteger(Settings::kMidi, Settings::kSequencerMode, 0) == 1 ? 1 : 0);
    CCTable.fill(0);
    for (size_t i = 0; i < kControllers; ++i)
        CCTable[i] = ini.ReadInteger(Settings::kCC, Settings::kControllerNames[i], Settings::kDefaultCC);
    ComboBox2.setItemIndex(0);
    ComboBox2Change();

    Playing.load(ini, LiveDefaults);
    midi_.setOptions(Playing.options());
    if (OnPlayingOptions) OnPlayingOptions(Playing.options());

    MidiOpen = false;
    notes_.CalcFreqs();
    std::string tuningProblem;
    try {
        applyTuning(Playing.tuning());
    } catch (const std::runtime_error& e) {
        tuningProblem = e.what();
        applyTuning(Tuning{});
    }
    fillDevices(false);
    if (live) {
        // The device chosen last time, when it is there; else it is told, and none is connected.
        if (const auto saved = ini.ReadString(Settings::kMidi, Settings::kDevice)) {
            const auto it = std::find(ComboBox1.Items.begin(), ComboBox1.Items.end(), *saved);
            if (it != ComboBox1.Items.end()) {
                ComboBox1.setItemIndex(static_cast<int>(it - ComboBox1.Items.begin()));
            } else if (!saved->empty()) {
                ComboBox1.setItemIndex(-1);
                missingDevice_ = *saved;
                MidiNotice = notInstalled(*saved).what();
            }
        }
    }
    try {
        OpenDevs();
    } catch (const std::runtime_error& e) {
        if (tuningProblem.empty()) throw;
        throw std::runtime_error(tuningProblem + "\n" + e.what());
    }
    if (!tuningProblem.empty()) throw std::runtime_error(tuningProblem);
}

void TForm2::applyTuning(Tuning t) {
    // The Korvane table is what CalcFreqs built; the others replace every key.
    if (t.kind == TuningKind::Table)
        notes_.CalcFreqs();
    else
        notes_.retune(tuneKeys(t));
    tuning_ = std::move(t);
    if (OnTuningChanged) OnTuningChanged(tuning_);
}

void TForm2::fillDevices(bool keepSelection) {
    const std::string was = ComboBox1.Text();
    ComboBox1.Items = port_.productNames();
    int index = 0;
    if (keepSelection) {
        const auto it = std::find(ComboBox1.Items.begin(), ComboBox1.Items.end(), was);
        if (it != ComboBox1.Items.end()) index = static_cast<int>(it - ComboBox1.Items.begin());
    }
    ComboBox1.setItemIndex(index);
}

void TForm2::Show() {
    // A keyboard plugged in since the last look is listed; the chosen one stays chosen.
    fillDevices(true);
    Visible = true;
    FormActivate();
}

void TForm2::FormActivate() {
    ComboBox2.setItemIndex(0);
    ComboBox2Change();
}

void TForm2::ComboBox1Change() {
    CloseDevs();
    OpenDevs();
}

void TForm2::ComboBox2Change() {
    const int row = ComboBox2.ItemIndex();
    if (row >= 0) SpinEdit3.setValue(CCTable[static_cast<size_t>(row)]);
}

void TForm2::SpinEdit3Change() {
    const int row = ComboBox2.ItemIndex();
    if (row >= 0) CCTable[static_cast<size_t>(row)] = SpinEdit3.Value();
}

void TForm2::OpenDevs() {
    if (MidiOpen || CheckBox1.Checked) return;
    if (output_.live()) {
        openLive();
        return;
    }
    port_.open(ComboBox1.Text());
    try {
        port_.start();
    } catch (...) {
        port_.close();
        throw;
    }
    MidiOpen = true;
}

void TForm2::openLive() {
    const int index = ComboBox1.ItemIndex();
    if (index >= 0 && index < static_cast<int>(ComboBox1.Items.size())) {
        try {
            port_.open(ComboBox1.Text());
            MidiNotice.clear();
        } catch (const MidiError& e) {
            MidiNotice = e.what();
        }
    }
    port_.start();
    MidiOpen = true;
}

void TForm2::CloseDevs() {
    if (!MidiOpen) return;
    MidiOpen = false;
    port_.reset();
    port_.close();
}

void TForm2::MidiInput1MidiInput() {
    MidiInbox& inbox = port_.inbox();
    inbox.acknowledge();
    MidiEvent e;
    while (inbox.take(e)) midi_.DoEvent(e.status, e.data1, e.data2);
}

void TForm2::MMSpeedButton1Click() {
    // A tuning that cannot be used stops "Save" before anything is changed.
    Tuning tuning = Playing.tuning();
    const PlayingOptions playing = Playing.options();

    // Live's sequencer plays on over Save, and over a change of mode.
    bool sequencerPlays = output_.live() && output_.running();
    const bool liveChosen = ModeBox.ItemIndex() != 1;
    const bool changeMode = SelectMode && liveChosen != output_.live();
    output_.Stop();
    output_.Close();
    if (changeMode) {
        // Each mode hears MIDI through a port of its own, with devices of its own.
        CloseDevs();
        sequencerPlays = SelectMode(liveChosen);
        missingDevice_.clear();
        MidiNotice.clear();
        // Stored at once: what plays now is what the next start plays, whatever fails below.
        settings_.update([&](IniFile& ini) {
            ini.WriteString(Settings::kAudio, Settings::kMode, liveChosen ? Settings::kLive : Settings::kClassic);
        });
    }
    output_.setBufferSize(SpinEdit1.Value());
    output_.setNumBuffers(SpinEdit2.Value());
    const AudioSystem system = audioSystemFromIndex(AudioSystemBox.ItemIndex());
    if (SelectAudioSystem) SelectAudioSystem(system);
    output_.Open();
    // The new mode's devices, once its stream is open (Live's are the sound device's JACK
    // server's); the one chosen stays chosen where it is there.
    if (changeMode) fillDevices(true);
    // Live plays notes whether or not the sequencer runs.
    if (RadioButton.Checked(1) && !output_.live()) output_.Start();
    else if (sequencerPlays) output_.Start();

    if (CheckBox1.Checked)
        CloseDevs();
    else
        OpenDevs();

    midi_.setOptions(playing);
    if (OnPlayingOptions) OnPlayingOptions(playing);
    applyTuning(std::move(tuning));

    const int32_t buffers = SpinEdit2.Value();
    const auto controllers = CCTable;
    const bool disabled = CheckBox1.Checked;
    const bool live = output_.live();
    // A device that was not there at start stays the chosen one until another is picked.
    const std::string device = ComboBox1.ItemIndex() >= 0 ? ComboBox1.Text() : missingDevice_;
    const int32_t sequencerMode = RadioButton.Checked(1) ? 1 : 0;
    settings_.update([&](IniFile& ini) {
        // A file without the key means Live: it is written once there is something to say.
        if (ini.ReadString(Settings::kAudio, Settings::kMode) || liveChosen != Settings::liveMode(ini))
            ini.WriteString(Settings::kAudio, Settings::kMode, liveChosen ? Settings::kLive : Settings::kClassic);
        if (live) {
            ini.WriteString(Settings::kMidi, Settings::kDevice, device);
            ini.WriteInteger(Settings::kMidi, Settings::kSequencerMode, sequencerMode);
        }
        ini.WriteInteger(Settings::kAudio, Settings::kBuffers, buffers);
        for (size_t i = 0; i < kControllers; ++i)
            ini.WriteInteger(Settings::kCC, Settings::kControllerNames[i], controllers[i]);
        ini.WriteBool(Settings::kMidi, Settings::kDisabled, disabled);
        ini.WriteInteger(Settings::kAudio, Settings::kSystem, static_cast<int32_t>(system));
        Playing.saveTo(ini);
    });
    Visible = false;
}

void TForm2::MMSpeedButton44Click() { Visible = false; }

}  // namespace korvane
