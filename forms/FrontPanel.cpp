/*
 * Builds the panel from the control tables and carries knob and selector changes to the engine.
 * The constructor attaches handlers to the controls and also lists them by name, so run can
 * trigger what a turn or click would. A knob change goes to the engine first and to the display
 * line second. FormCreate performs the start-up: settings, then the start values through
 * InitGlobal, which re-runs the handlers, then the engine's playing state and sine table.
 */
#include "forms/FrontPanel.h"

#include <cstdio>
#include <stdexcept>

namespace korvane {

TForm1::TForm1(Engine& e, const DspMeter::Clock& clock)
    : engine(e),
      panel(e.panel),
      LEDButton2(e.panel.LEDButton2),
      LEDButton17(e.panel.LEDButton17),
      LEDButton23(e.panel.LEDButton23),
      LEDButton3(kFuchsia),
      LEDButton4(kLime),
      MMDSPMeter1(clock) {
    // The design-time description: every control at its start value; nothing runs a handler yet.
    knobs_.reserve(kWheelCount + 1);
    captions_.reserve(kWheelCount + 1);
    // Row 0 is built as well, so wheel n sits at index n in both vectors. They do not grow after
    // this loop, so pointers and references to their elements stay valid.
    for (int n = 0; n <= kWheelCount; ++n) {
        const KnobRow& row = kKnobRows[n];
        knobs_.emplace_back(panel.MMWheel[n], row.min, row.max);
        // Set before OnChange is attached below, which keeps the knob handlers from running here.
        knobs_.back().setValue(row.start);
        captions_.emplace_back(row.label ? row.label : "", row.caption);
    }
    for (LedSwitch* s : {&LEDButton2, &LEDButton17, &LEDButton23, &LEDButton3, &LEDButton4})
        s->setStateOn(false);
    // ComboBox2 to ComboBox6 have no items until InitGlobal copies these to them.
    comboBox(1).Items.assign(std::begin(kModSourceItems), std::end(kModSourceItems));
    comboBox(8).Items.assign(std::begin(kRingSourceItems), std::end(kRingSourceItems));

    // Handlers, by their names.
    for (int n = 1; n <= kWheelCount; ++n) {
        const KnobRow& row = kKnobRows[n];
        if (row.change) {
            // n is captured by value, because the handler outlives the loop variable.
            addHandler(row.change, [this, n] { wheelChange(n); });
            MMWheel(n).OnChange = [this, n] { wheelChange(n); };
        }
        // A caption's own handler re-runs its knob's handler (nothing, for a knob without one).
        if (row.label && row.click && std::string(row.label) + "Click" == row.click)
            addHandler(row.click, [this, n] { wheelChange(n); });
    }
    // A second pass, so that a caption can also use a handler registered by a later row.
    for (int n = 1; n <= kWheelCount; ++n) {
        const KnobRow& row = kKnobRows[n];
        if (!row.click) continue;
        const std::function<void()>* fn = handler(row.click);
        // The function is copied rather than pointed to, since handlers_ still grows below and may
        // move its elements.
        if (fn) captionOf(n).OnClick = *fn;
    }
    addHandler("LEDButton2Click", [this] { LEDButton2Click(); });
    LEDButton2.OnClick = [this] { LEDButton2Click(); };
    for (const SelectorRow& row : kSelectorRows) {
        const int c = row.combo;
        addHandler(row.change, [this, c] { comboChange(c); });
        addHandler(row.enter, [this, c] { comboEnter(c); });
        addHandler(row.exit, [this, c] { comboExit(c); });
        comboBox(c).OnChange = [this, c] { comboChange(c); };
        comboBox(c).OnEnter = [this, c] { comboEnter(c); };
        comboBox(c).OnExit = [this, c] { comboExit(c); };
    }
    addHandler("dspTimer1Timer", [this] { dspTimer1Timer(); });

    for (RangeControl& k : knobs_) k.Loaded();
    for (Label& l : captions_) l.Loaded();
    for (LedSwitch* s : {&LEDButton2, &LEDButton17, &LEDButton23, &LEDButton3, &LEDButton4}) s->Loaded();
    for (ComboBox& c : combos_) c.Loaded();
    dspTimer1Timer();
}

ComboBox& TForm1::comboBox(int n) {
    // The slot in combos_ is the row's position in the table, not n: the numbers have a gap at 7.
    if (const SelectorRow* row = selectorRow(n)) return combos_[row - kSelectorRows];
    throw std::out_of_range("no ComboBox" + std::to_string(n) + " on the front panel");
}

Label* TForm1::label(std::string_view name) {
    if (name.empty()) return nullptr;
    for (Label& l : captions_)
        if (l.Name == name) return &l;
    return nullptr;
}

void TForm1::addHandler(std::string name, std::function<void()> fn) {
    handlers_.emplace_back(std::move(name), std::move(fn));
}

const std::function<void()>* TForm1::handler(std::string_view name) const {
    // The first entry wins should a name be registered twice.
    for (const auto& [n, fn] : handlers_)
        if (n == name) return &fn;
    return nullptr;
}

bool TForm1::run(std::string_view name) {
    const std::function<void()>* fn = handler(name);
    if (!fn) return false;
    (*fn)();
    return true;
}

void TForm1::wheelChange(int n) {
    const KnobRow& row = kKnobRows[n];
    if (!row.change) return;
    // Comes before the messages, which are formed from the engine, and runs even when Quiet is
    // set.
    engine.applyKnob(n);
    if (Quiet) return;
    // A sustain change has re-run its envelope's decay and release handlers, each with its message.
    for (int other : row.alsoShows)
        if (other != 0) show(knobMessage(other, MMWheel(other).Value(), engine));
    // Shown last, so the turned knob's own message is the one that stays on the display.
    show(knobMessage(n, MMWheel(n).Value(), engine));
}

void TForm1::LEDButton2Click() {
    const SwitchRow& row = switchRow(SoundSwitch::OscSync);
    // The state from before the click.
    if (!Quiet) show(LEDButton2.StateOn() ? row.offMessage : row.onMessage);
}

void TForm1::comboChange(int n) { engine.setSelector(n, comboBox(n).ItemIndex()); }

void TForm1::dspTimer1Timer() {
    const int percent = MMDSPMeter1.reading();
    StatusBar1.SimpleText = "DSP Usage : " + std::to_string(percent) + "%";
    // Below 10 % the whole number says too little (the render loop alone takes about 0.1 %):
    // the same share follows in tenths, or hundredths below 1 %.
    if (MMDSPMeter1.running() && percent < 10) {
        // Hundredths of a percent: 7 shows as 0.07. From 100 up, adding 5 rounds to the nearest
        // tenth before either digit is taken, so a carry reaches the whole number: 297 becomes
        // 302, giving 3 and 30 % 10 = 0, shown as 3.0.
        const int h = MMDSPMeter1.readingHundredths();
        char fine[24];
        if (h < 100) std::snprintf(fine, sizeof fine, "  (0.%02d%%)", h);
        else std::snprintf(fine, sizeof fine, "  (%d.%d%%)", (h + 5) / 100, (h + 5) / 10 % 10);
        StatusBar1.SimpleText += fine;
    }
}

void TForm1::DisplayInit() {
    for (int n : kDisplayInitKnobs) wheelChange(n);
    for (const SelectorRow& row : kSelectorRows) comboChange(row.combo);
}

void TForm1::InitGlobal() {
    // The lists are filled before index 0 is chosen, so there is an entry to select. ComboBox8
    // keeps its own list from the constructor.
    for (int c = 2; c <= 6; ++c) comboBox(c).Items = comboBox(1).Items;
    for (const SelectorRow& row : kSelectorRows) comboBox(row.combo).setItemIndex(0);
    engine.InitVoice();
    // The handlers read the knobs and selectors, so the selector indexes are set before this.
    DisplayInit();
    // Unless Quiet is set, the knob handlers have just left their messages on the display, so the
    // caption has to come after them.
    show(kStartCaption);
}

void TForm1::FormCreate() {
    engine.FilterType = 1;
    // Optional: calling an empty std::function would throw.
    if (LoadSettings) LoadSettings();
    InitGlobal();
    engine.KeepPlaying = true;
    engine.StepSampleCount = 0;
    engine.do_sine_table();
    engine.KeepPlaying = true;
}

}  // namespace korvane
