/*
 * Moves the playing and tuning choices between the settings, the dialog's controls and the values
 * used for playing. The controls and three texts are the only state: load fills them, options and
 * tuning build checked values from them, and saveTo writes them back. The tuning texts are saved
 * as they stand, without the checks tuning makes.
 */
#include "forms/PlayingSetup.h"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>

#include "files/Settings.h"

namespace korvane {

// Item 0 is "Omni" and item c is channel c, so an item's index equals its channel number;
// channelItem and itemChannel depend on this order.
PlayingSetup::PlayingSetup() {
    ChannelBox.Items.emplace_back("Omni");
    for (int c = 1; c <= 16; ++c) ChannelBox.Items.push_back(std::to_string(c));
    for (const char* name : kTuningNames) TuningBox.Items.emplace_back(name);
    ChannelBox.setItemIndex(1);
    TuningBox.setItemIndex(0);
    A4Text = "440";
    for (Control* c : std::initializer_list<Control*>{&ChannelBox, &BendRangeField, &VelocityVolumeField,
                                                      &VelocityFilterField, &TuningBox})
        c->Loaded();
}

void PlayingSetup::load(const IniFile& ini, bool live) {
    const PlayingOptions d = PlayingOptions::defaults(live);
    int32_t channel = d.channel;
    // A text that does not parse gives the mode's default, whatever parseChannel left in channel.
    if (const auto text = ini.ReadString(Settings::kPlaying, Settings::kChannel))
        if (!PlayingOptions::parseChannel(*text, channel)) channel = d.channel;
    ChannelBox.setItemIndex(channelItem(channel));
    BendRangeField.setValue(ini.ReadInteger(Settings::kPlaying, Settings::kBendRange, d.bendRange));
    VelocityVolumeField.setValue(
        ini.ReadInteger(Settings::kPlaying, Settings::kVelocityVolume, d.velocityVolume));
    VelocityFilterField.setValue(
        ini.ReadInteger(Settings::kPlaying, Settings::kVelocityFilter, d.velocityFilter));

    // A missing or unknown word leaves item 0. The index found serves as the box's item here and
    // as a TuningKind in tuning(), so the words, the box's names and the enum must keep one order.
    int kind = 0;
    if (const auto text = ini.ReadString(Settings::kTuning, Settings::kTuningKind))
        for (size_t i = 0; i < Settings::kTuningKinds.size(); ++i)
            if (*text == Settings::kTuningKinds[i]) kind = static_cast<int>(i);
    TuningBox.setItemIndex(kind);
    A4Text = ini.ReadString(Settings::kTuning, Settings::kA4).value_or("440");
    ScaleText = ini.ReadString(Settings::kTuning, Settings::kScale).value_or("");
    KeyboardText = ini.ReadString(Settings::kTuning, Settings::kKeyboardMapping).value_or("");
}

PlayingOptions PlayingSetup::options() const {
    PlayingOptions o;
    o.channel = itemChannel(ChannelBox.ItemIndex());
    o.bendRange = BendRangeField.Value();
    o.velocityVolume = VelocityVolumeField.Value();
    o.velocityFilter = VelocityFilterField.Value();
    // The limits are applied last, to the assembled whole, so callers and saveTo get values within
    // range.
    return o.limited();
}

Tuning PlayingSetup::tuning() const {
    Tuning t;
    extended a4 = 0;
    const bool a4Read = parseDecimal(A4Text, a4);
    // A box with nothing selected has a negative index, which counts as the first kind.
    const auto kind = static_cast<TuningKind>(std::max(TuningBox.ItemIndex(), 0));
    // The reference matters to equal temperament, and to a scale without a mapping.
    if (kind == TuningKind::Equal || (kind == TuningKind::Scala && KeyboardText.empty())) {
        // Written as a negated range test so that a NaN is refused too.
        if (!a4Read || !(a4 >= Tuning::kMinA4 && a4 <= Tuning::kMaxA4))
            throw std::runtime_error("A4 must be a number of hertz from 220 to 880, not \"" + A4Text + "\"");
        // For the other tunings a bad A4 is no error: "abc" is passed over and t keeps the
        // reference it was created with.
        t.a4 = a4;
    } else if (a4Read && a4 >= Tuning::kMinA4 && a4 <= Tuning::kMaxA4) {
        t.a4 = a4;
    }
    t.kind = kind;
    if (kind == TuningKind::Scala) {
        if (ScaleText.empty()) throw std::runtime_error("Choose a Scala scale file (.scl) for the tuning");
        // loadScala reports failure as a text and success as an empty one; the text becomes the
        // exception's message.
        if (std::string problem = t.loadScala(ScaleText, KeyboardText); !problem.empty())
            throw std::runtime_error(problem);
    }
    return t;
}

void PlayingSetup::saveTo(IniFile& ini) const {
    const PlayingOptions o = options();
    ini.WriteString(Settings::kPlaying, Settings::kChannel, PlayingOptions::channelText(o.channel));
    ini.WriteInteger(Settings::kPlaying, Settings::kBendRange, o.bendRange);
    ini.WriteInteger(Settings::kPlaying, Settings::kVelocityVolume, o.velocityVolume);
    ini.WriteInteger(Settings::kPlaying, Settings::kVelocityFilter, o.velocityFilter);
    ini.WriteString(Settings::kTuning, Settings::kTuningKind,
                    Settings::kTuningKinds[static_cast<size_t>(std::max(TuningBox.ItemIndex(), 0))]);
    ini.WriteString(Settings::kTuning, Settings::kA4, A4Text);
    ini.WriteString(Settings::kTuning, Settings::kScale, ScaleText);
    ini.WriteString(Settings::kTuning, Settings::kKeyboardMapping, KeyboardText);
}

}  // namespace korvane
