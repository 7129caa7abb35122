// The File menu's factory sounds: a "Presets" submenu with one submenu per kind, and "Next patch"
// and "Previous patch" (Ctrl+Page Down, Ctrl+Page Up, which never turn a knob). Placed
// after "Save ", before "Record to wav". What each does is MainCommands'.
#pragma once

#include <QObject>

#include "files/PresetBank.h"

namespace korvane {
class MainCommands;
}

namespace korvane::ui {

class FrontPanel;

class PresetsMenu : public QObject {
public:
    PresetsMenu(FrontPanel& panel, MainCommands& commands, const PresetBank& bank = PresetBank());
};

}  // namespace korvane::ui
