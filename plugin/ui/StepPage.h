// The plugin window's second page: the current phrase's steps as the sequencer window shows
// them (note slider and name, octave knob and offset, Play and Stretch), the phrase buttons, the
// phrase's length, gate and direction; Copy and Paste of a phrase's steps on a right-click.
// Drawn from the plugin's report of the phrase; the user's edits go out as edits, and the
// plugin's next report shows them.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "controls/Controls.h"
#include "plugin/SequenceMessages.h"
#include "ui/WindowViews.h"

class QMenu;

namespace korvane::plugin_ui {

class StepPage : public QWidget {
public:
    enum class Edit : uint8_t { kNote, kOctave, kPlay, kStretch, kSteps, kGate, kDirection, kPhrase, kCopy, kPaste };
    // edit(what, step 1..16 or 0, value): the user changed the phrase.
    StepPage(std::function<void(Edit, int, int32_t)> edit, QWidget* parent);

    // The phrase as the plugin has it now.
    void show(const PhraseView& v);
    // The step playing (1..16), 0 while the sequencer stands.
    void lightStep(int step);
    // The names of the note positions in this Tuning port position (the table's own in 1).
    void setTuning(int32_t tuning);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Column {
        RangeControl note{1, 37, 13};
        std::string noteName;
        RangeControl octave{1, 5, 3};
        std::string offset;
        LedSwitch play{kRed, true};
        LedSwitch stretch{kRed};
        Led lamp;
    };
    void build();
    void userEdit(Edit what, int step, int32_t value);
    void colourLamps();
    std::string noteName(int32_t position) const;

    std::function<void(Edit, int, int32_t)> edit_;
    bool fromPlugin_ = false;
    int32_t tuning_ = 0;
    int lit_ = 0;
    std::array<Column, kViewSteps> columns_;
    std::array<LedSwitch, kViewSteps> phrases_;
    SpinEdit steps_{1, 16, 16};
    RangeControl gate_{1, 32768, 16384};
    std::array<RoundButton, 4> directions_;  // Forward, Alternate, Reverse, Random
    std::array<RoundButton*, 4> directionGroup_;
    QMenu* menu_ = nullptr;
    ui::WindowViews views_;
};

}  // namespace korvane::plugin_ui
