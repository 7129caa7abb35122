// MIDI learn on the front panel: the right-click menu of every knob and sound switch ("Learn MIDI
// controller", and "Forget MIDI controller" once it has one), and Escape, which cancels learning.
// What each does is MidiLearn's; this only opens the menu and forwards the choice.
#pragma once

#include <QMenu>
#include <QObject>
#include <QShortcut>
#include <map>

#include "forms/MidiLearn.h"

namespace korvane::ui {

class FrontPanel;

class LearnMenu : public QObject {
public:
    LearnMenu(FrontPanel& panel, MidiLearn& learn);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void open(LearnTarget target, const QPoint& globalPos);

    FrontPanel& panel_;
    MidiLearn& learn_;
    std::map<const QObject*, LearnTarget> targets_;
    QMenu menu_;  // "LearnMenu", filled for the control at each opening
    QShortcut escape_;
};

}  // namespace korvane::ui
