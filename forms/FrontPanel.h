// The front panel: its controls, their handlers and messages, and the panel's part of start-up.
// Headless: the Qt window draws this state and forwards the user's actions to the controls.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/DspMeter.h"
#include "controls/ControlTable.h"
#include "controls/Controls.h"
#include "controls/LedLabel.h"
#include "engine/Knobs.h"
#include "engine/Engine.h"

namespace korvane {

inline constexpr const char* kStartCaption = "KORVANE V3.0";

class TForm1 {
public:
    // Builds the window: every control takes its start value and no handler runs. The knob
    // positions and the three sound switches live in engine.panel.
    explicit TForm1(Engine& engine, const DspMeter::Clock& clock = DspMeter::steadyClock());
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    Engine& engine;
    PanelPositions& panel;

    // ---- controls ----
    RangeControl& MMWheel(int n) { return knobs_[static_cast<size_t>(n)]; }
    const RangeControl& MMWheel(int n) const { return knobs_[static_cast<size_t>(n)]; }
    // ComboBox1 .. ComboBox6 and ComboBox8.
    ComboBox& comboBox(int n);
    // The caption above MMWheel<n>.
    Label& captionOf(int wheel) { return captions_[static_cast<size_t>(wheel)]; }
    // A named caption ("Label2"), nullptr when there is none of that name.
    Label* label(std::string_view name);

    LedSwitch& soundSwitch(SoundSwitch s) {
        return s == SoundSwitch::OscSync ? LEDButton2 : s == SoundSwitch::Lfo1Retrigger ? LEDButton17 : LEDButton23;
    }
    LedSwitch LEDButton2;   // "Osc." "Sync": oscillator hard sync
    LedSwitch LEDButton17;  // LFO 1 "Retrigger"
    LedSwitch LEDButton23;  // LFO 2 "Retrigger"
    // The sequencer's "Show" and "Play" switches, the only pair: the sequencer sets their click
    // handlers, and its window's Play button and close switch them.
    LedSwitch LEDButton3;
    LedSwitch LEDButton4;

    LedLabel MMLEDLABEL1{kStartCaption};
    StatusBar StatusBar1;
    DspMeter MMDSPMeter1;
    const std::string Caption = "Korvane V3.0";

    // Reads the settings at creation (the output stream's buffer count); set by the application.
    std::function<void()> LoadSettings;

    // A panel nobody reads (the plugin's) shows no messages: forming them allocates, and its
    // handlers may run on the audio thread.
    bool Quiet = false;

    // ---- handlers ----
    // MMWheel<n>Change: stores the knob's parameter through the engine and shows its message.
    void wheelChange(int n);
    void LEDButton2Click();
    // ComboBox<n>Change, ComboBox<n>Enter, ComboBox<n>Exit.
    void comboChange(int n);
    void comboEnter(int n) { comboBox(n).Color = kGray128; }
    void comboExit(int n) { comboBox(n).Color = kBlack; }
    void dspTimer1Timer();
    static constexpr int kDspTimerIntervalMs = 250;

    // Runs a handler by its name ("MMWheel19Change", "Label2Click", "ComboBox8Enter",
    // "LEDButton2Click", "dspTimer1Timer"); false when the panel has no handler of that name.
    bool run(std::string_view handler);

    // Re-runs the knob handlers, then the selector handlers, in their fixed order.
    void DisplayInit();
    // The panel's start values: selector lists, the engine's voice, DisplayInit, start caption.
    void InitGlobal();
    // The main window's creation, less the output format (the output stream sets its own).
    void FormCreate();

    void show(std::string message) { MMLEDLABEL1.setCaption(std::move(message)); }

private:
    void addHandler(std::string name, std::function<void()> fn);
    const std::function<void()>* handler(std::string_view name) const;

    std::vector<RangeControl> knobs_;
    std::vector<Label> captions_;
    ComboBox combos_[kSelectorCount];
    std::vector<std::pair<std::string, std::function<void()>>> handlers_;
};

}  // namespace korvane
