// The setup dialog "Korvane setup": output buffering, the sound system, the MIDI input device
// and its on/off switch, the sequencer mode and the table of MIDI controller numbers. It also
// carries the MIDI port handling. Headless: the Qt window draws this state and forwards the
// user's actions; errors are thrown as std::runtime_error for the application's error handler,
// and an error skips the rest of the action.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "audio/AudioSystem.h"
#include "controls/Controls.h"
#include "files/Settings.h"
#include "forms/PlayingSetup.h"
#include "midi/MidiHandler.h"
#include "midi/MidiPort.h"
#include "midi/NoteTable.h"

namespace korvane {

class OutputStream;

class TForm2 {
public:
    static constexpr const char* kCaption = "Korvane setup";
    static constexpr size_t kControllers = Settings::kControllerNames.size();
    // The output's mode, in the list's order; it takes effect at Save where SelectMode is set,
    // else at the next start.
    static constexpr std::array<const char*, 2> kModeNames = {"Live (low latency)", "Classic (buffered)"};

    // sequencerInternal is where the sequencer reads the mode: true for "Internal".
    TForm2(MidiHandler& midi, NoteTable& notes, OutputStream& output, MidiPort& port, Settings& settings,
           Relaxed<bool>& sequencerInternal);
    TForm2(const TForm2&) = delete;
    TForm2& operator=(const TForm2&) = delete;

    // ---- controls ----
    NumberField SpinEdit2{2, 120, 60};      // "Number of buffers"
    NumberField SpinEdit1{32, 11025, 882};  // hidden: the buffer size in bytes
    ComboBox ComboBox1;                     // "Midi Input device"
    RadioPair RadioButton;                  // "Sequencer mode": RadioButton1 (0) "Internal",
                                            // RadioButton2 (1) "External (MIDI)"
    CheckBox CheckBox1;                     // "Disable midi input"
    ComboBox ComboBox2;                     // hidden: the controller table's rows
    NumberField SpinEdit3{0, 127, 74};      // hidden, arrows only: "Value (decimal)"
    ComboBox AudioSystemBox;                // the sound system, "Automatic" first
    PlayingSetup Playing;                   // the MIDI channel, bend, velocity and tuning
    ComboBox ModeBox;                       // kModeNames: "Live (low latency)" first
    // "Last midi message" is MidiHandler::Edit1.
    const std::string& Edit1() const { return midi_.Edit1; }

    std::array<int32_t, kControllers> CCTable{};
    bool MidiOpen = false;
    // Live mode: why the chosen MIDI device is not connected, for the status line ("" when it is).
    std::string MidiNotice;
    bool Visible = false;

    // Called with the chosen sound system while the stream is closed: at creation and in "Save".
    std::function<void(AudioSystem)> SelectAudioSystem;
    // Called by "Save" with the mode chosen when it is not the stream's, with the stream and the
    // MIDI input closed: the stream of that mode plays from then on. Returns whether the
    // sequencer plays, for the new stream to play it on.
    std::function<bool(bool live)> SelectMode;
    // Called with the tuning once the note table plays it: at creation and by "Save".
    std::function<void(const Tuning&)> OnTuningChanged;
    // The defaults of the playing choices: Live mode's, or Classic's (the settings override both).
    bool LiveDefaults = false;
    // Told the playing choices whenever the handler's change (Live mode's callback has a
    // handler of its own to keep in step).
    std::function<void(const PlayingOptions&)> OnPlayingOptions;
    // The tuning the note table plays, and a new one for it (OnTuningChanged is told).
    const Tuning& tuning() const { return tuning_; }
    void applyTuning(Tuning t);

    // ---- handlers ----
    // Creation: settings, note table, device list, OpenDevs. Throws what OpenDevs throws, after
    // everything else is done; a stored tuning that cannot be used leaves the Korvane table and
    // is reported the same way.
    void FormCreate();
    // Shown from the main window: the device list is filled again, then FormActivate.
    void Show();
    void FormActivate();
    // The mode buttons do nothing themselves: the mode is read where it matters.
    void RadioButton1Click() {}
    void RadioButton2Click() {}
    void ComboBox1Change();
    void ComboBox2Change();
    void SpinEdit3Change();
    void MMSpeedButton1Click();   // "Save"
    void MMSpeedButton44Click();  // "Close"

    void OpenDevs();
    void CloseDevs();
    // The port has events waiting (its inbox's notifier fired): each goes to DoEvent in turn.
    void MidiInput1MidiInput();

private:
    void fillDevices(bool keepSelection);
    // Live mode: Korvane's own port is heard whatever the device; a device that is not there is
    // told in the status line.
    void openLive();
    std::string missingDevice_;

    MidiHandler& midi_;
    NoteTable& notes_;
    OutputStream& output_;
    MidiPort& port_;
    Settings& settings_;
    Tuning tuning_;
};

}  // namespace korvane
