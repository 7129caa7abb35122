#include "forms/RecordingDialog.h"

#include <cstdio>
#include <stdexcept>

#include "audio/OutputStream.h"
#include "audio/WaveFileRecorder.h"
#include "forms/SequencerWindow.h"

namespace korvane {

TForm4::TForm4(WaveFileRecorder& recorder, OutputStream& output, LedSwitch& play, TForm3& sequencer,
               FileDialog& dialog, MessageBox& messages)
    : recorder_(recorder), output_(output), play_(play), sequencer_(sequencer), dialog_(dialog), messages_(messages) {
    SaveDialog1.title = "Select Dravik recording file";
    SaveDialog1.filter = "Wave audio files (*.wav)|*.wav|All files (*.*)|*.*";
    SaveDialog1.save = true;
    SaveDialog1.overwritePrompt = true;
    MMSpeedButton3.OnClick = [this] { MMSpeedButton3Click(); };
    MMSpeedButton1.OnClick = [this] { MMSpeedButton1Click(); };
    MMSpeedButton44.OnClick = [this] { MMSpeedButton44Click(); };
    MMSpeedButton2.OnClick = [this] { MMSpeedButton2Click(); };
    Timer1.OnTimer = [this] { Timer1Timer(); };
    recorder_.setEnabled(false);
}

void TForm4::press(SpeedButton& button) {
    if (button.GroupIndex == 0) return;
    for (SpeedButton* b : {&MMSpeedButton1, &MMSpeedButton44})
        if (b->GroupIndex == button.GroupIndex) b->Down = b == &button;
}

void TForm4::click(SpeedButton& button) {
    press(button);
    if (button.OnClick) button.OnClick();
}

void TForm4::MMSpeedButton3Click() {
    if (auto path = dialog_.run(SaveDialog1)) Edit1 = *path;
}

void TForm4::MMSpeedButton1Click() {
    try {
        output_.Close();
        recorder_.setFileName(Edit1);
        output_.Open();
        // An empty name opens no file: nothing would be recorded.
        if (!recorder_.hasFile()) throw std::runtime_error("no file to record into");
        recorder_.setEnabled(true);
        // The Play switch's handler as if the switch were switched on. It may already show on
        // (pressed after the dialog was activated) while the Close above stopped the stream.
        play_.setStateOn(false);
        play_.click();
    } catch (const std::exception&) {
        messages_.show(kRecordingErrorMessage);
        MMSpeedButton44Click();
        press(MMSpeedButton44);
    }
}

void TForm4::MMSpeedButton44Click() { Timer1.Enabled = true; }

void TForm4::Timer1Timer() {
    Timer1.Enabled = false;
    recorder_.setEnabled(false);
    recorder_.setFileName("");
    sequencer_.MMSpeedButton2Click();
    reportEnding();
}

void TForm4::MMSpeedButton2Click() {
    recorder_.setFileName("");
    reportEnding();
    Visible = false;
}

void TForm4::FormActivate() {
    // Coming back to the dialog to press Stop must not stop the recording's sequencer first:
    // the take would end at the click, without the 250 ms for the queued buffers.
    if (play_.StateOn() && !recording()) play_.click();
}

bool TForm4::recording() const { return recorder_.hasFile(); }

std::string TForm4::recordingStatus() const {
    if (!recording()) return {};
    const uint64_t bytes = recorder_.bytesWritten();
    const uint64_t seconds = bytes / 88200;
    // The header before the samples; the closing "fact" chunk comes when it is finished.
    const uint64_t fileBytes = bytes + 46;
    char text[64];
    std::snprintf(text, sizeof text, "Recording %llu:%02llu  %.1f MB", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60), static_cast<double>(fileBytes) / 1e6);
    return text;
}

void TForm4::Show() {
    Visible = true;
    FormActivate();
}

// A recording the disk cut short says so when it is stopped, rather than passing for whole.
void TForm4::reportEnding() {
    if (const char* text = endingMessage(recorder_.takeEnding()); *text != '\0') messages_.show(text);
}

}  // namespace korvane
