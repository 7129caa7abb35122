// The File menu's factory sounds: a "Presets" submenu with one submenu per kind, and "Next patch"
// and "Previous patch" (Page Down, Page Up; a focused knob keeps those keys for itself). Placed
// after "Save ", before "Record to wav". What each does is MainCommands'.
#pragma once

#include <QObject>

#include "files/PresetBank.h"

class QAction;
class QMenu;

namespace korvane {
class MainCommands;
}

namespace korvane::ui {

class FrontPanel;

class PresetsMenu : public QObject {
public:
    PresetsMenu(FrontPanel& panel, MainCommands& commands, const PresetBank& bank = PresetBank());

    QMenu* presets() const { return presets_; }
    QAction* next() const { return next_; }
    QAction* previous() const { return previous_; }

private:
    QMenu* presets_ = nullptr;
    QAction* next_ = nullptr;
    QAction* previous_ = nullptr;
};

}  // namespace korvane::ui
