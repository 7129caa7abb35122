// The sequencer window's behaviour: its controls, their handlers, phrase selection, Copy and
// Paste, Play and Stop. The Qt window draws this state and forwards the user's input to it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "controls/Controls.h"
#include "midi/Tuning.h"
#include "sequencer/PhraseClip.h"
#include "sequencer/SeqClock.h"
#include "sequencer/SeqStore.h"

namespace korvane {

class Engine;
class OutputControl;
class SeqClock;

// The names the controls of one step column carry in the window's layout.
struct StepColumnNames {
    const char* slider;
    const char* noteDisplay;
    const char* wheel;
    const char* octaveDisplay;
    const char* play;
    const char* stretch;
    const char* led;
};
extern const StepColumnNames kStepColumnNames[kSteps];
extern const char* const kPhraseButtonNames[kPhrases];

// The directions in the order the tick applies them; HemisphereButton1 .. 4 in the same order.
enum class Direction : uint8_t { Forward, Alternate, Reverse, Random };

class TForm3 {
public:
    // Builds the window hidden and runs FormCreate. The clock must already be the engine's.
    TForm3(Engine& engine, SeqStore& store, SeqClock& clock, OutputControl& output);
    TForm3(const TForm3&) = delete;
    TForm3& operator=(const TForm3&) = delete;

    struct StepColumn {
        RangeControl MMSlider{kNoteMin, kNoteMax, 19};
        std::string NoteDisplay;
        RangeControl MMWheel{kOctaveMin, kOctaveMax, 3};
        std::string OctaveDisplay;
        LedSwitch Play{kRed, true};
        LedSwitch Stretch{kRed};
        Led MMLED;
    };
    // Steps and phrases are numbered from 1.
    StepColumn& column(int n) { return columns_[n - 1]; }
    LedSwitch& phraseButton(int p) { return phraseButtons_[p - 1]; }
    RoundButton& directionButton(Direction d) { return *directionGroup_[static_cast<size_t>(d)]; }
    // A user's press on a direction button: the group releases the others, then the handler runs.
    void pressDirection(Direction d) { pressRoundButton(directionGroup_, static_cast<size_t>(d)); }

    LedSwitch LEDButton20{kLime};                         // "Play"
    SpinEdit MMledspin2{kStepsMin, kStepsMax, 1};         // "Steps"
    SpinEdit MMLedspin1{kTempoMin, kTempoMax, 60};        // "Tempo"
    RangeControl GateSlider1{kGateMin, kGateMax, 16384};  // "Gate"
    RoundButton HemisphereButton1;                        // "Forward"
    RoundButton HemisphereButton2;                        // "Alternate"
    RoundButton HemisphereButton3;                        // "Reverse"
    RoundButton HemisphereButton4;                        // "Random"

    std::array<std::string, kNoteMax> NoteNames{};
    // The controls these name: phrase buttons by phrase, the lit LED by step.
    int32_t CurPhraseButton = 1;
    int32_t NextPhraseButton = 1;
    int32_t LitStepLed = 1;
    PhraseClip Clip{};

    bool Visible = false;
    std::function<void(bool visible)> OnVisibleChange;
    void Show();
    void Hide();

    // The main window's Sequencer "Play" and "Show" switches, which Play and Close switch.
    void attachMainWindowSwitches(LedSwitch* play, LedSwitch* show);

    // ---- start-up, reload ----
    void FormCreate();
    // The note names in a tuning, every note display showing its new name: the window's own
    // for the Korvane table, otherwise each slider position's key at octave 3.
    void retune(const Tuning& t);
    void SeqInit();
    // SeqInit without the move to phrase 1: the phrase now current is shown again.
    void ReloadShown();
    void UpdateTracks();
    void UpdateStuff();
    // The phrase the window shows, which its edits write; CurPhrase once every change has been
    // polled.
    int32_t shownPhrase() const { return shownPhrase_; }

    // ---- step columns ----
    void MMSliderChange(int n);
    void TrackChange(int n, int32_t position);
    void MMWheelChange(int n);
    void PlayClick(int n);
    void StretchClick(int n);
    std::string ShowChange(int32_t number) const;
    static std::string sintTOstr(int32_t n);

    // ---- phrases ----
    void PhraseChange(int phrase);
    void Copy1Click();
    void Paste1Click();

    // ---- right-hand controls ----
    void LEDButton20Click();
    // The sound device went away while playing: stopped as the Stop button stops, with both
    // Play switches out, so that the next press of Play starts the stream afresh.
    void outputLost();
    void MMLEDSpin2Change();
    void MMLEDSpin1Change();
    void GateSlider1Change();
    void HemisphereButtonClick(Direction d);

    // ---- playback ----
    // Either Play button: stops when it shows on, starts otherwise; the other one follows.
    void playSwitchClick(LedSwitch& pressed, LedSwitch* other);
    // Stop, the click of the window's hidden stop button.
    void MMSpeedButton2Click();
    void FormClose();

    // User-interface thread, from a timer and after every offline buffer: applies the window
    // changes the tick has made that are heard by now, so the lit step is the one sounding
    // while the stream's ring lies between the tick and the device. Stopped, all of them.
    void poll() { applyEvents(false); }

private:
    void applyEvents(bool all);
    // UpdateTracks for phrase p.
    void reload(int p);
    void tempoConversion();
    void gateConversion();
    void lightStep(int32_t step);
    void showPhraseCurrent(int32_t phrase);
    void showDirection(int p);

    Engine& engine_;
    SeqStore& store_;
    SeqClock& clock_;
    OutputControl& output_;
    std::array<StepColumn, kSteps> columns_;
    std::array<LedSwitch, kPhrases> phraseButtons_;
    std::array<RoundButton*, 4> directionGroup_;
    LedSwitch* mainPlay_ = nullptr;
    LedSwitch* mainShow_ = nullptr;
    int32_t shownPhrase_ = 1;
    // The first change not yet heard, taken from the clock's queue.
    std::optional<WindowEvent> held_;
};

}  // namespace korvane
