// The settings file "Korvane3.INI": where it lives, its sections, keys and defaults. It is read
// at start-up and written only by the setup dialog's "Save".
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "files/IniFile.h"

namespace korvane {

class Settings {
public:
    static constexpr const char* kFileName = "Korvane3.INI";

    static constexpr const char* kAudio = "Audio";
    static constexpr const char* kBuffers = "Buffers";
    static constexpr int32_t kDefaultBuffers = 60;
    // The sound system the output plays through, as its number in the setup dialog's list.
    static constexpr const char* kSystem = "System";
    static constexpr int32_t kDefaultSystem = 0;  // "Automatic"
    // How the output plays: "Live" (in the device's own callback) or "Classic" (the buffer ring).
    static constexpr const char* kMode = "Mode";
    static constexpr const char* kLive = "Live";
    static constexpr const char* kClassic = "Classic";

    static constexpr const char* kMidi = "Midi";
    static constexpr const char* kDisabled = "Disabled";
    static constexpr bool kDefaultDisabled = true;
    static constexpr bool kLiveDefaultDisabled = false;
    // Live mode keeps the chosen device (its name) and the sequencer mode (0 "Internal",
    // 1 "External (MIDI)") beside the dialog's own keys.
    static constexpr const char* kDevice = "Device";
    static constexpr const char* kSequencerMode = "SequencerMode";

    static constexpr const char* kCC = "CC";
    static constexpr int32_t kDefaultCC = 71;
    // The controllable functions in list order: the keys of "CC" and the setup dialog's list.
    static constexpr std::array<const char*, 13> kControllerNames = {
        "Cut-off", "Resonance",   "Env-Mod",   "Noise",      "Accent",      "Octave",       "Tuning",
        "Volume",  "Pulse width", "Pulse/Saw", "Delay time", "Delay depth", "Delay damping"};

    // How MIDI plays the voice; without a key, the mode's default.
    static constexpr const char* kPlaying = "Playing";
    static constexpr const char* kChannel = "Channel";  // "omni" or 1..16
    static constexpr const char* kBendRange = "BendRange";
    static constexpr const char* kVelocityVolume = "VelocityVolume";
    static constexpr const char* kVelocityFilter = "VelocityFilter";

    // The tuning every note plays through.
    static constexpr const char* kTuning = "Tuning";
    static constexpr const char* kTuningKind = "Kind";  // "table", "equal" or "scala"
    static constexpr std::array<const char*, 3> kTuningKinds = {"table", "equal", "scala"};
    static constexpr const char* kA4 = "A4";                            // hertz, a decimal number
    static constexpr const char* kScale = "Scale";                      // the .scl file
    static constexpr const char* kKeyboardMapping = "KeyboardMapping";  // the .kbm file, or empty

    // Live unless the file says "Classic".
    static bool liveMode(const IniFile& ini) { return ini.ReadString(kAudio, kMode).value_or(kLive) != kClassic; }

    // $XDG_CONFIG_HOME/Korvane/Korvane3.INI, or ~/.config/Korvane/Korvane3.INI.
    static std::string defaultPath();

    // An empty path keeps the settings in memory only: nothing is read or written on disk.
    explicit Settings(std::string path) : path_(std::move(path)) {}

    const std::string& path() const { return path_; }

    // The file as it is now. One that exists but cannot be read gives the defaults; its problem
    // goes to onProblem, once however often it is met.
    IniFile read();
    std::function<void(const std::string& message)> onProblem;

    // Reads the file afresh, applies writes to it and replaces it, creating its folder at the
    // first save. Throws std::runtime_error with a clear message when the file cannot be read or
    // written; the file is then as it was.
    void update(const std::function<void(IniFile&)>& writes);

private:
    std::string path_;
    IniFile memory_;  // the settings when there is no file
    std::string reported_;
};

}  // namespace korvane
