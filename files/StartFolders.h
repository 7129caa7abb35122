// Where the desktop program's file dialogs start and what the recording dialog proposes: the
// Linux forms of the program's own folder and a fixed path on the system drive.
#pragma once

#include <ctime>
#include <string>

namespace korvane {

// $HOME, else the password database's home folder; empty when neither is known.
std::string homeFolder();

// The load dialog: the folder used last while it still is one, else the factory sounds' folder,
// else home.
std::string loadStartFolder(const std::string& lastFolder, const std::string& presetsFolder);
// The save dialogs: the folder used last while it still is one, else home (the program's own
// folder and the factory sounds' are not the user's to write into).
std::string saveStartFolder(const std::string& lastFolder);

// Both, from the folder the settings file at settingsPath remembers (an unreadable file
// remembers none) and the factory sounds' folder.
struct DialogStartFolders {
    std::string load, save;
};
DialogStartFolders dialogStartFolders(const std::string& settingsPath, const std::string& presetsFolder);

// The user's music folder: XDG_MUSIC_DIR from the environment, else from the user-dirs.dirs file
// in the configuration folder, while it names a folder that exists; else home.
std::string musicFolder();

inline constexpr const char* kRecordingName = "dravik";

// The recording dialog's start path: "dravik.wav" in folder, or, when that file exists, the
// date and time appended ("dravik 2027-01-02 13-45-07.wav", then " 2", " 3" ... should that exist
// too), so a new take never replaces an old one unasked.
std::string recordingStartPath(const std::string& folder, std::time_t now);

}  // namespace korvane
