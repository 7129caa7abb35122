// The control's changes made through the windows' own controls: a knob set, a switch clicked,
// an item chosen, a Play switch or phrase button pressed, the tempo spun, a record loaded, each as
// the user's change, so that the windows' handlers run and show it.
#pragma once

#include "app/InstrumentControl.h"

namespace korvane {

class TForm1;
class TForm3;
class TForm5;

class WindowControls final : public ControlWindows {
public:
    WindowControls(TForm1& panel, TForm3& sequencer, TForm5& files)
        : panel_(panel), sequencer_(sequencer), files_(files) {}

    void setKnob(int wheel, int32_t position) override;
    void setSwitch(int button, bool on) override;
    int selected(int combo) const override;
    void select(int combo, int itemIndex) override;
    void setPlaying(bool on) override;
    void choosePhrase(int phrase) override;
    void setTempo(int32_t tempo) override;
    void useOwnTempo() override;
    void loadPatch(const uint8_t* bytes, size_t got) override;
    void loadSequence(const uint8_t* bytes, size_t got) override;
    void loadState(const uint8_t* bytes, size_t got) override;
    PatchRecord patch() const override;
    std::string displayLine() const override;
    int litStep() const override;
    void poll() override;

private:
    TForm1& panel_;
    TForm3& sequencer_;
    TForm5& files_;
};

}  // namespace korvane
