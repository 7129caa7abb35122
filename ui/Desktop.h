// The desktop application's windows, created in the start-up order: the start-up window first;
// its timer then creates the instrument (front panel, setup, sequencer, recording and file
// windows) and the front panel's view, and enables "OK". Closing the start-up window ends the
// application; shutdown() then stops the output before anything is freed.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "app/Instrument.h"
#include "files/DesktopMemory.h"
#include "forms/MainCommands.h"
#include "forms/StartupWindow.h"

class QSocketNotifier;
class QTimer;

namespace korvane {
class NsmClient;
}

namespace korvane::ui {

class EditSteps;
class FrontPanel;
class HelpWindow;
class KeyboardWindow;
class QtFileDialog;
class QtMessageBox;
class RecordingDialog;
class SequencerWindow;
class SetupDialog;
class Splash;

class Desktop {
public:
    using EnvironmentFactory = std::function<Instrument::Environment()>;
    // makeOutput makes the output stream (marking the panel's DSP meter), makeEnvironment the settings path, the MIDI port and
    // the file dialogs' folder, when the start-up timer creates the windows.
    Desktop(Instrument::MeteredOutputFactory makeOutput, EnvironmentFactory makeEnvironment);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // Shows the start-up window; its timer does the rest.
    void start();
    // True once the start-up window has been closed: the application is ending.
    bool ended() const { return ended_; }
    // The front panel's destruction: stops the output, then frees the windows and the instrument.
    void shutdown();

    TForm6 Form6;
    Splash& splash() { return *splash_; }
    // Null until the start-up timer has created them.
    Instrument* instrument() { return instrument_.get(); }
    MainCommands* commands() { return commands_.get(); }
    FrontPanel* frontPanel() { return panel_.get(); }
    HelpWindow* helpWindow() { return help_.get(); }
    SequencerWindow* sequencerWindow() { return sequencer_.get(); }
    SetupDialog* setupDialog() { return setup_.get(); }
    RecordingDialog* recordingDialog() { return recording_.get(); }
    // The session manager's client; null when the program runs on its own.
    NsmClient* session() { return nsm_.get(); }
    KeyboardWindow* keyboardWindow() { return keyboard_.get(); }

    // The setup and recording dialogs' windows (modeless).
    std::function<void()> ShowSetupDialog, ShowRecordingDialog;
    // A message box over the front panel.
    std::function<void(const std::string&)> Tell;
    // Save / Discard / Cancel over the front panel, before the program ends with changes.
    std::function<MainCommands::SaveAnswer(const std::string&)> AskToSave;
    // The application's error handler: errors met while the windows were created.
    std::function<void(const std::string&)> ShowError;

private:
    void createForms();
    void showHelp(const std::string& path);
    void createWindows();
    // Every window's views follow what another window's action changed.
    void syncWindows();
    // The windows where they were last time; where they are now, kept for the next run.
    void restorePlaces();
    void keepPlaces();
    // Under a session manager (NSM_URL set): announced, the state opened and saved where it says.
    void joinSession();

    Instrument::MeteredOutputFactory makeOutput_;
    EnvironmentFactory makeEnvironment_;
    std::unique_ptr<Splash> splash_;
    std::unique_ptr<QtFileDialog> fileDialog_;
    std::unique_ptr<Instrument> instrument_;
    std::unique_ptr<MainCommands> commands_;
    std::unique_ptr<FrontPanel> panel_;
    std::unique_ptr<HelpWindow> help_;
    std::unique_ptr<QtMessageBox> messages_;
    std::unique_ptr<SequencerWindow> sequencer_;
    std::unique_ptr<SetupDialog> setup_;
    std::unique_ptr<RecordingDialog> recording_;
    std::unique_ptr<KeyboardWindow> keyboard_;
    std::unique_ptr<QSocketNotifier> midiNotifier_;
    std::unique_ptr<EditSteps> edits_;
    std::unique_ptr<NsmClient> nsm_;
    std::unique_ptr<QSocketNotifier> nsmNotifier_;
    std::unique_ptr<QTimer> nsmTimer_;
    DesktopMemory memory_;
    bool sequencerShown_ = false;
    bool keyboardShown_ = false;
    bool ended_ = false;
    bool shutDown_ = false;
};

}  // namespace korvane::ui
