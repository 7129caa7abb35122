// The modulation matrix's source selectors as data.
#pragma once

namespace korvane {

// ComboBox1's design-time items; the item index is the ModSource index. InitGlobal copies the
// list into ComboBox2..6. The spacing is the list's own ("LFO1 + " ends in a space, "FILT ENV+").
inline constexpr const char* kModSourceItems[] = {"None",       "LFO1 + ",   "LFO1 -",    "LFO2 +",
                                                  "LFO2 -",     "VOL ENV +", "VOL ENV -", "FILT ENV+",
                                                  "FILT ENV -", "NOISE",     "OSC1",      "OSC2"};
// ComboBox8's items; Engine's kRingSources maps them to ModSource indexes.
inline constexpr const char* kRingSourceItems[] = {"None", "LFO1", "LFO2", "OSC1", "OSC2", "Noise"};

struct SelectorRow {
    int combo;           // ComboBox<combo>
    const char* change;  // its handlers
    const char* enter;
    const char* exit;
    int amountWheel;  // the row's amount knob, 0 for the ring row (its level is MMWheel10)
    const char* destination;
};

// Top to bottom; also the order DisplayInit runs their change handlers in.
inline constexpr SelectorRow kSelectorRows[] = {
    {1, "ComboBox1Change", "ComboBox1Enter", "ComboBox1Exit", 35, "Osc1 FM"},
    {2, "ComboBox2Change", "ComboBox2Enter", "ComboBox2Exit", 36, "Osc1 PWM"},
    {3, "ComboBox3Change", "ComboBox3Enter", "ComboBox3Exit", 37, "Osc2 FM"},
    {4, "ComboBox4Change", "ComboBox4Enter", "ComboBox4Exit", 38, "Osc2 PWM"},
    {5, "ComboBox5Change", "ComboBox5Enter", "ComboBox5Exit", 39, "Mixer"},
    {6, "ComboBox6Change", "ComboBox6Enter", "ComboBox6Exit", 40, "Cut-off"},
    {8, "ComboBox8Change", "ComboBox8Enter", "ComboBox8Exit", 0, "Ring Mod"},
};
inline constexpr int kSelectorCount = 7;

}  // namespace korvane
