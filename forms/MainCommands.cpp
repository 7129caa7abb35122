/*
 * Carries out the panel's menu and window commands by passing them to the forms, the output stream
 * and hooks. File commands run a dialog operation of form5_, then report the outcome twice:
 * document_ learns of a success, which the title and the question before closing rely on, and the
 * user is told of a failure. A cancel does neither. The timer handler extends the status bar and
 * holds back the stream's notices until a message box may be shown.
 */
#include "forms/MainCommands.h"

#include <utility>
#include <unistd.h>

#include "audio/OutputStream.h"
#include "forms/FileOperations.h"
#include "forms/FrontPanel.h"
#include "forms/SequencerWindow.h"

namespace korvane {

namespace {
// readlink writes no terminating zero, so the string is built from the returned length. On failure
// the path is empty, and helpFilePath then yields the bare file name, looked up in the working
// directory.
std::string selfPath() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// The empty check comes first because back() on an empty string is undefined.
std::string joined(const SharedDialogs::Memory& m) {
    if (m.folder.empty()) return m.fileName;
    return m.folder + (m.folder.back() == '/' ? "" : "/") + m.fileName;
}
}  // namespace

// For "/opt/k/korvane" the last slash is at index 6, so the first 7 characters, "/opt/k/", are
// kept.
std::string helpFilePath(const std::string& exe) {
    const size_t slash = exe.find_last_of('/');
    return (slash == std::string::npos ? std::string() : exe.substr(0, slash + 1)) + kHelpFileName;
}

MainCommands::MainCommands(TForm1& form1, TForm3& form3, TForm5& form5, OutputStream& output)
    : ExecutablePath(selfPath),
      form1_(form1),
      form3_(form3),
      form5_(form5),
      output_(output),
      stepper_(form5),
      document_(form5.patch, form5.seq),
      history_(form1, form3, form5.patch, form5.seq) {}

void MainCommands::loaded(bool readSomething, bool cancelled) {
    if (cancelled || readSomething) return;
    notLoaded(joined(form5_.dialogs.openMemory()));
}

void MainCommands::notLoaded(const std::string& path) {
    tell("Could not read " + path + ".\nNothing was loaded.");
}

// Failures name entry.path and not the open dialog's remembered file, since no dialog ran.
void MainCommands::choosePreset(const PresetEntry& entry) {
    // A preset removed since the menu was made is told as a file the open dialog chose.
    if (stepper_.choose(entry) == 0) notLoaded(entry.path);
    else document_.loaded(entry.state ? DocumentState::Part::Both : DocumentState::Part::Patch, entry.path);
}

void MainCommands::stepPatch(bool stepped) {
    if (stepped) document_.loaded(DocumentState::Part::Patch, form5_.patch.lastLoaded());
}

// got has three outcomes: no value is a cancel, 0 is a file that gave nothing, and more than 0 is
// a load. Only the last reaches document_; the bool overload then tells the user about the 0 case
// alone.
void MainCommands::loaded(DocumentState::Part part, const std::optional<size_t>& got) {
    if (got && *got > 0) document_.loaded(part, joined(form5_.dialogs.openMemory()));
    loaded(got && *got > 0, !got);
}

void MainCommands::saved(DocumentState::Part part, SaveResult result) {
    if (result == SaveResult::kSaved) document_.saved(part, joined(form5_.dialogs.saveMemory()));
    saved(static_cast<int>(result));
}

void MainCommands::saved(int result) {
    if (result != static_cast<int>(SaveResult::kFailed)) return;
    tell("Could not write " + joined(form5_.dialogs.saveMemory()) + ".\nNothing was saved.");
}

void MainCommands::Patchkvp1Click() { loaded(DocumentState::Part::Patch, form5_.LoadPatch()); }
void MainCommands::Sequencekvs1Click() { loaded(DocumentState::Part::Sequence, form5_.LoadSeq()); }
void MainCommands::Bothkvb1Click() { loaded(DocumentState::Part::Both, form5_.LoadState()); }
void MainCommands::Patchkvp2Click() { saved(DocumentState::Part::Patch, form5_.SavePatch()); }
void MainCommands::Sequencekvs2Click() { saved(DocumentState::Part::Sequence, form5_.SaveSeq()); }
void MainCommands::Bothkvb2Click() { saved(DocumentState::Part::Both, form5_.SaveState()); }

// Errors go back through message and not through Tell, so the caller decides how to show them.
// document_ is updated only after the file operation worked, so a failed open leaves the title's
// file as it was.
bool MainCommands::openSession(const std::string& path, std::string& message) {
    if (::access(path.c_str(), F_OK) != 0) return saveSession(path, message);
    if (form5_.state.loadStateFile(path) == 0) {
        message = "Could not read " + path;
        return false;
    }
    document_.loaded(DocumentState::Part::Both, path);
    return true;
}

bool MainCommands::saveSession(const std::string& path, std::string& message) {
    if (!form5_.state.saveStateFile(path)) {
        message = "Could not write " + path;
        return false;
    }
    document_.saved(DocumentState::Part::Both, path);
    return true;
}

std::string MainCommands::title() const { return document_.title(form1_.Caption); }

// Without the AskToSave hook, changes are dropped unasked. The save commands return nothing, so
// their success is read from document_, which saved() updates only on kSaved. changedPart picks
// the command, so a change to the patch alone opens the patch save dialog and not the one for
// both.
bool MainCommands::mayClose() {
    if (!document_.changed() || !AskToSave) return true;
    switch (AskToSave(document_.question())) {
        case SaveAnswer::Discard: return true;
        case SaveAnswer::Cancel: return false;
        case SaveAnswer::Save: break;
    }
    switch (document_.changedPart()) {
        case DocumentState::Part::Patch: Patchkvp2Click(); break;
        case DocumentState::Part::Sequence: Sequencekvs2Click(); break;
        case DocumentState::Part::Both: Bothkvb2Click(); break;
    }
    // A save the user cancelled or that failed (and was told) keeps the program open.
    return !document_.changed();
}

void MainCommands::Recordtowav1Click() {
    if (ShowForm4) ShowForm4();
}

void MainCommands::Exit1Click() {
    // The question comes before CloseForm6, because that hook ends the application.
    if (!mayClose()) return;
    if (CloseForm6) CloseForm6();
}

void MainCommands::Options1Click() {
    if (ShowForm2) ShowForm2();
}

void MainCommands::Keyboard1Click() {
    if (ShowKeyboard) ShowKeyboard();
}

void MainCommands::Help2Click() {
    const std::string path = helpFilePath(ExecutablePath ? ExecutablePath() : std::string());
    if (::access(path.c_str(), R_OK) != 0) {
        tell("Cannot find the help file " + path + ".");
        return;
    }
    if (ShowHelp) ShowHelp(path);
}

void MainCommands::About1Click() {
    if (AboutForm6) AboutForm6();
}

void MainCommands::ScrewPanel10MouseDown() { form1_.engine.uiPlayNote(440.0L, 440.0L); }
void MainCommands::ScrewPanel10MouseUp() { form1_.engine.uiReleaseNote(); }
void MainCommands::Button1KeyUp() { form1_.engine.uiReleaseNote(); }

void MainCommands::FormShow() {
    if (HideForm6) HideForm6();
}

// Asks nothing about unsaved changes, unlike Exit1Click. The sequencer is stopped first, as
// CloseForm6 ends the application.
void MainCommands::FormClose() {
    form3_.MMSpeedButton2Click();
    if (CloseForm6) CloseForm6();
}

void MainCommands::FormDestroy() { output_.Close(); }

void MainCommands::dspTimer1Timer() {
    // Notes that found the render loop's queue full go on now, should nothing else be played.
    form1_.engine.handOnWaiting();
    // Must run before the additions below, which append to the text this handler leaves in
    // SimpleText.
    form1_.dspTimer1Timer();
    const uint64_t late = output_.lateBuffers();
    if (late > 0) form1_.StatusBar1.SimpleText += "    Late buffers : " + std::to_string(late);
    if (const std::string rec = RecordingStatus ? RecordingStatus() : std::string(); !rec.empty())
        form1_.StatusBar1.SimpleText += "    " + rec;
    if (const std::string midi = MidiStatus ? MidiStatus() : std::string(); !midi.empty())
        form1_.StatusBar1.SimpleText += "    " + midi;
    // Asked every time: a live stream also watches its device here.
    if (std::string notice = output_.notice(); !notice.empty()) {
        // Nothing plays any more: stopped as Stop stops, so that one press of Play plays again.
        if (output_.deviceLost()) form3_.outputLost();
        // One notice is kept at a time: a newer one replaces one still waiting for the panel.
        pendingNotice_ = std::move(notice);
    }
    // A message box waits until the panel is up.
    if (!pendingNotice_.empty() && (!CanTell || CanTell())) {
        // exchange empties pendingNotice_ before the hook is entered, so a timer tick that arrives
        // while a box is open cannot show the same notice again.
        if (TellAfterTimer) TellAfterTimer(std::exchange(pendingNotice_, {}));
        else tell(std::exchange(pendingNotice_, {}));
    }
}

}  // namespace korvane
