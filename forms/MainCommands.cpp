#include "forms/MainCommands.h"

#include <unistd.h>

#include "audio/OutputStream.h"
#include "forms/FileOperations.h"
#include "forms/FrontPanel.h"
#include "forms/SequencerWindow.h"

namespace korvane {

namespace {
std::string selfPath() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

std::string joined(const SharedDialogs::Memory& m) {
    if (m.folder.empty()) return m.fileName;
    return m.folder + (m.folder.back() == '/' ? "" : "/") + m.fileName;
}
}  // namespace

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
      stepper_(form5) {}

void MainCommands::loaded(bool readSomething, bool cancelled) {
    if (cancelled || readSomething) return;
    notLoaded(joined(form5_.dialogs.openMemory()));
}

void MainCommands::notLoaded(const std::string& path) {
    tell("Could not read " + path + ".\nNothing was loaded.");
}

void MainCommands::choosePreset(const PresetEntry& entry) {
    // A preset removed since the menu was made is told as a file the open dialog chose.
    if (stepper_.choose(entry) == 0) notLoaded(entry.path);
}

void MainCommands::saved(int result) {
    if (result != static_cast<int>(SaveResult::kFailed)) return;
    tell("Could not write " + joined(form5_.dialogs.saveMemory()) + ".\nNothing was saved.");
}

void MainCommands::Patchkvp1Click() {
    const auto got = form5_.LoadPatch();
    loaded(got && *got > 0, !got);
}
void MainCommands::Sequencekvs1Click() {
    const auto got = form5_.LoadSeq();
    loaded(got && *got > 0, !got);
}
void MainCommands::Bothkvb1Click() {
    const auto got = form5_.LoadState();
    loaded(got && *got > 0, !got);
}
void MainCommands::Patchkvp2Click() { saved(static_cast<int>(form5_.SavePatch())); }
void MainCommands::Sequencekvs2Click() { saved(static_cast<int>(form5_.SaveSeq())); }
void MainCommands::Bothkvb2Click() { saved(static_cast<int>(form5_.SaveState())); }

void MainCommands::Recordtowav1Click() {
    if (ShowForm4) ShowForm4();
}

void MainCommands::Exit1Click() {
    if (CloseForm6) CloseForm6();
}

void MainCommands::Options1Click() {
    if (ShowForm2) ShowForm2();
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

void MainCommands::FormClose() {
    form3_.MMSpeedButton2Click();
    if (CloseForm6) CloseForm6();
}

void MainCommands::FormDestroy() { output_.Close(); }

void MainCommands::dspTimer1Timer() {
    // Notes that found the render loop's queue full go on now, should nothing else be played.
    form1_.engine.handOnWaiting();
    form1_.dspTimer1Timer();
    const uint64_t late = output_.lateBuffers();
    if (late > 0) form1_.StatusBar1.SimpleText += "    Late buffers : " + std::to_string(late);
    if (const std::string rec = RecordingStatus ? RecordingStatus() : std::string(); !rec.empty())
        form1_.StatusBar1.SimpleText += "    " + rec;
    if (const std::string notice = output_.notice(); !notice.empty()) tell(notice);
}

}  // namespace korvane
