// The setup dialog's playing and tuning choices: the MIDI channel, the pitch wheel's range, the
// velocity amounts and the tuning (the Korvane table, equal temperament from an A4 reference, or
// a Scala scale with an optional keyboard mapping). Kept in the settings file under keys of
// their own; applied to the MIDI handling and the note table at start-up and by "Save".
#pragma once

#include <functional>
#include <string>

#include "controls/Controls.h"
#include "files/IniFile.h"
#include "midi/PlayingOptions.h"
#include "midi/Tuning.h"

namespace korvane {

class PlayingSetup {
public:
    PlayingSetup();

    ComboBox ChannelBox;                         // "Midi channel": "Omni", "1".."16"
    NumberField BendRangeField{0, 24, 0};        // "Bend range" in semitones
    NumberField VelocityVolumeField{0, 100, 0};  // "Velocity to volume" in %
    NumberField VelocityFilterField{0, 100, 0};  // "Velocity to filter" in %
    ComboBox TuningBox;                          // kTuningNames
    std::string A4Text;                          // "A4 (Hz)"
    std::string ScaleText, KeyboardText;         // the .scl and .kbm files

    // The controls from the settings, with the mode's defaults for keys the file lacks.
    void load(const IniFile& ini, bool live);
    // The choices the controls show; throws std::runtime_error naming what cannot be used (an
    // A4 outside 220..880 Hz, a Scala file that cannot be read), before anything is applied.
    PlayingOptions options() const;
    Tuning tuning() const;
    void saveTo(IniFile& ini) const;

    // The channel box's item for a channel, and back.
    static int channelItem(int32_t channel) { return channel; }  // "Omni" first, then 1..16
    static int32_t itemChannel(int item) { return item < 0 ? 1 : item; }
};

}  // namespace korvane
