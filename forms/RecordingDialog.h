// The recording dialog "Korvane - HD Recording": records what the instrument plays into a WAV
// file, tied to the sequencer (Record starts it, Stop ends it). Headless: the Qt window draws
// these controls, runs Timer1 and forwards the user's clicks.
#pragma once

#include <string>

#include "controls/Controls.h"
#include "controls/MessageBox.h"
#include "files/FileDialog.h"

namespace korvane {

class OutputStream;
class TForm3;
class WaveFileRecorder;

inline constexpr const char* kRecordingErrorMessage = "Error creating wave file";

class TForm4 {
public:
    // play is the main window's sequencer "Play" switch (LEDButton4) with its click handler;
    // sequencer is the window whose stop ends a recording. All must outlive this.
    TForm4(WaveFileRecorder& recorder, OutputStream& output, LedSwitch& play, TForm3& sequencer,
           FileDialog& dialog, MessageBox& messages);
    TForm4(const TForm4&) = delete;
    TForm4& operator=(const TForm4&) = delete;

    const std::string Caption = "Korvane - HD Recording";
    Label Label1{"Label1", "Filename"};
    std::string Edit1 = "c:\\dravik.wav";
    SpeedButton MMSpeedButton3{"Browse"};
    SpeedButton MMSpeedButton1{"Record", 1};
    SpeedButton MMSpeedButton44{"Stop", 1, true};
    SpeedButton MMSpeedButton2{"Close"};
    DialogSetup SaveDialog1;
    Timer Timer1{250};
    bool Visible = false;

    // A user's press: a latching button goes down and lets the other up, then its handler runs.
    void click(SpeedButton& button);

    // ---- handlers ----
    void MMSpeedButton3Click();   // Browse
    void MMSpeedButton1Click();   // Record
    void MMSpeedButton44Click();  // Stop: the recording goes on until Timer1
    void Timer1Timer();
    void MMSpeedButton2Click();  // Close
    void FormActivate();
    // Shows the dialog (modeless), which activates it.
    void Show();

    // A file is being recorded into.
    bool recording() const;
    // For the main window's status bar while a recording runs: its length and the file's size
    // ("Recording 0:10  1.7 MB"); empty otherwise.
    std::string recordingStatus() const;

private:
    void press(SpeedButton& button);
    void reportEnding();

    WaveFileRecorder& recorder_;
    OutputStream& output_;
    LedSwitch& play_;
    TForm3& sequencer_;
    FileDialog& dialog_;
    MessageBox& messages_;
};

}  // namespace korvane
