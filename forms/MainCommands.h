// The front panel's commands beyond the sound: the menu, the test note, the key-up release and
// what happens when the window is shown, closed and destroyed. Headless: the Qt window forwards
// its menu, mouse, key and window events here; the other windows are reached through hooks the
// application sets.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "files/SharedDialogs.h"
#include "forms/DocumentState.h"
#include "forms/EditHistory.h"
#include "forms/PatchStepper.h"

namespace korvane {

class OutputStream;
class TForm1;
class TForm3;
class TForm5;

inline constexpr const char* kHelpFileName = "Korvane.HLP";

// The help file beside the executable: exe's folder, up to and including its last "/", then
// "Korvane.HLP" (just the name when exe has no folder).
std::string helpFilePath(const std::string& exe);

class MainCommands {
public:
    MainCommands(TForm1& form1, TForm3& form3, TForm5& form5, OutputStream& output);

    // ---- hooks ----
    std::function<void()> CloseForm6;  // ends the application
    std::function<void()> HideForm6;
    std::function<void()> AboutForm6;  // the start-up window as an about box
    std::function<void()> ShowForm4;   // the recording dialog, modeless
    std::function<void()> ShowForm2;   // the setup dialog, modeless
    std::function<void()> ShowKeyboard;  // the keyboard window
    std::function<void(const std::string& path)> ShowHelp;  // the help viewer at its contents
    std::function<void(const std::string& message)> Tell;   // a message box
    // What the status bar adds while a recording runs ("" when none does).
    std::function<std::string()> RecordingStatus;
    // What keeps MIDI from playing (a device that is not there), for the status line.
    std::function<std::string()> MidiStatus;
    // Whether a message box may be shown now (the panel is up); a notice waits until then.
    std::function<bool()> CanTell;
    // A message box once the timer's turn is over (the stream's notices): a box shown within it
    // would hold the timer, and with it the stream's watch that connects again. Unset: Tell.
    std::function<void(const std::string& message)> TellAfterTimer;
    // The running executable's path (tests set another).
    std::function<std::string()> ExecutablePath;
    // Asks whether to save what has changed before the program ends (unset: it ends unasked).
    enum class SaveAnswer { Save, Discard, Cancel };
    std::function<SaveAnswer(const std::string& question)> AskToSave;

    // ---- menu ----
    void Patchkvp1Click();
    void Sequencekvs1Click();
    void Bothkvb1Click();
    void Patchkvp2Click();
    void Sequencekvs2Click();
    void Bothkvb2Click();
    void Recordtowav1Click();
    void Exit1Click();
    void Options1Click();
    void Keyboard1Click();  // Setup > Keyboard
    void Help2Click();
    void About1Click();
    // The "Presets" submenu: the preset loads as the File menu's load commands load a file.
    void choosePreset(const PresetEntry& entry);
    // The patch after (before) the last one loaded, in its folder's name order; nothing before
    // the first patch load or when the folder holds no other patch.
    // The Edit menu: one history of every edit of the sound and the sequence.
    void Undo1Click() { history_.undo(); }
    void Redo1Click() { history_.redo(); }
    // After a user's action is complete: what it changed becomes one step of the history.
    void commitEdit() { history_.commit(); }
    const EditHistory& history() const { return history_; }
    void Nextpatch1Click() { stepPatch(stepper_.next()); }
    void Previouspatch1Click() { stepPatch(stepper_.previous()); }

    // The window's title: the caption, the file last loaded or saved, and a mark once the sound
    // or the sequence has changed since.
    std::string title() const;
    const DocumentState& document() const { return document_; }
    // Before the program ends by Exit or by closing the panel: true when nothing is unsaved, or
    // the user saved it or let it go; false (the program goes on) on Cancel or when the save was
    // cancelled or failed.
    bool mayClose();

    // A session manager's open and save of the instrument's state file at path (patch and
    // sequence): false with a message when it failed. Opening a file that does not exist yet
    // starts it with what the instrument holds.
    bool openSession(const std::string& path, std::string& message);
    bool saveSession(const std::string& path, std::string& message);

    // ---- the window ----
    // A press of any mouse button on the Global section's background plays the 440 Hz test
    // note; its release (the panel keeps the mouse meanwhile) releases it.
    void ScrewPanel10MouseDown();
    void ScrewPanel10MouseUp();
    // Any key released while the window is active releases the note.
    void Button1KeyUp();
    void FormShow();
    // Stops the sequencer, then closes the start-up window, which ends the application.
    void FormClose();
    // Stops the output; the engine's tables go with the instrument.
    void FormDestroy();
    // The status bar: the DSP usage, and the buffers the device found empty when there were any;
    // the output stream's notices (silent output, device gone), each told once.
    void dspTimer1Timer();

private:
    // A load that read nothing and a save that failed are told; a cancel is not.
    void loaded(bool readSomething, bool cancelled);
    void notLoaded(const std::string& path);
    void saved(int result);
    // What the document learns from a load or save command that did its work.
    void loaded(DocumentState::Part part, const std::optional<size_t>& got);
    void saved(DocumentState::Part part, SaveResult result);
    void stepPatch(bool stepped);
    std::string pendingNotice_;
    void tell(const std::string& message) const {
        if (Tell) Tell(message);
    }

    TForm1& form1_;
    TForm3& form3_;
    TForm5& form5_;
    OutputStream& output_;
    PatchStepper stepper_;
    DocumentState document_;
    EditHistory history_;
};

}  // namespace korvane
