// korvane-make-presets DIR: makes the factory sounds with the instrument itself. Each sound starts
// from a freshly started instrument, turns the front panel's knobs, clicks its switches, picks its
// selectors and (for a state) edits phrase 1 in the sequencer window, then saves through the File
// menu's own save command, so every file is exactly what the program would save.
// Files go to DIR/<kind>/<name>.kvp (.kvb for states); names stay short enough for the load
// message to show them whole on the display line.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/Instrument.h"
#include "audio/OfflineOutput.h"

using namespace korvane;

namespace {

// clang-format off
// Front-panel knobs, matrix rows (ComboBox numbers) and sound switches by their names.
using enum korvane::Knob;
using enum korvane::Selector;
using enum korvane::SoundSwitch;
// Knob values.
enum : int32_t { Square = 0, Saw = 1, Pulse = 2, Triangle = 3, Sine = 4 };            // oscillators
// The L names are needed because unscoped enumerators share one scope, and because the numbering
// differs: Saw is 1 for an oscillator, while an LFO's 1 is LTriangle and its saw is 2. An
// oscillator name on an LFO knob would compile and pick another wave.
enum : int32_t { LSine = 0, LTriangle = 1, LSaw = 2, LSquare = 3, LRandom = 4 };      // LFOs
// Values of the FilterType knob. A sound that does not list that knob keeps the type a fresh
// instrument starts with.
enum : int32_t { TwoPole = 0, FourPole = 1 };
// The matrix's sources (item indexes).
enum Source : int { None, Lfo1Up, Lfo1Down, Lfo2Up, Lfo2Down, VolEnvUp, VolEnvDown, FiltEnvUp, FiltEnvDown, NoiseSrc, Osc1, Osc2 };
// The ring modulator's selector has a shorter list with its own numbering: oscillator 2 is item 4
// here but item 11 in Source, where 4 is Lfo2Down. Both enums convert to int without a word from
// the compiler, so a RingModSource entry must take its item from this one.
enum RingFrom : int { RingNone, RingLfo1, RingLfo2, RingOsc1, RingOsc2, RingNoise };
// clang-format on

struct Sound {
    // The folder below DIR that the file goes to. Like name, it is a borrowed pointer, so it must
    // point to text that outlives the Sound, as a string literal does.
    const char* kind;
    // The file name without its extension, and the key that soundNamed looks for. Two sounds with
    // the same kind and name would be saved to the same path.
    const char* name;
    // Set in list order, so a later entry for the same knob wins; renamed relies on this. A knob
    // that is not listed keeps its value from the fresh instrument.
    std::vector<std::pair<Knob, int32_t>> knobs;
    // Each pair is a selector and the index of the item to choose in it: from RingFrom for
    // RingModSource, from Source for the other rows used here.
    std::vector<std::pair<Selector, int>> sources;
    // Each entry is one click, made without looking at the switch's present state, so a switch
    // belongs here at most once.
    std::vector<SoundSwitch> switches;  // clicked on
};

// One step of phrase 1: semitones above the low C (-10 .. 26, at octave 3), or a rest.
struct Step {
    // Ends up as note slider position 11 + semitone: -10 gives position 1, 0 gives 11 and 26 gives
    // 37.
    int semitone = 0;
    // The wanted state of the step's Play button; false makes the step a rest, though its note and
    // octave are still set.
    bool play = true;
    // The wanted state of the step's Stretch button, which tie() turns on.
    bool stretch = false;
    int octave = 3;
};
// The semitone stays 0, so the silent step's slider is still put on the low C, position 11.
constexpr Step rest() { return {0, false}; }
// Play and stretch are both on: a tied step has a note of its own, as tie(3) has semitone 3.
constexpr Step tie(int s) { return {s, true, true}; }

// What a state adds to its sound. The entries in states() fill it by position, so the order of
// these fields is part of the table's format.
struct Sequence {
    int tempo;
    int gate;  // 1 .. 32768
    Direction direction;
    // Step 0 here is column 1 in the sequencer window. Columns past the end are not touched; the
    // phrase length keeps them out of the phrase.
    std::vector<Step> steps;  // phrase length = steps.size()
};

// A sound and the phrase to play with it, saved together in one .kvb file. The sound is a copy of
// its own, so it can differ from the patch it came from.
struct State {
    Sound sound;
    Sequence sequence;
};

// ---- the bank ----

// clang-format off
const std::vector<Sound>& sounds() {
    // Built once, on the first call, and kept until the program ends, so references returned by
    // soundNamed stay valid. An entry lists just what differs from a freshly started instrument.
    // The table must not use states(): that one is built from this one, and a static that needs
    // itself during its own initialization is undefined behaviour.
    static const std::vector<Sound> bank = {
        // Basses: played an octave or two below the keys.
        {"bass", "subbass",
         {{Osc1Octave, -1}, {Osc2Octave, -2}, {Osc1Wave, Sine}, {Osc2Wave, Triangle}, {OscMix, 12000},
          {Cutoff, 60}, {Resonance, 100}, {EnvMod, 10}, {FiltDecay, 2300}, {FiltSustain, 6000},
          {VolDecay, 2400}, {VolSustain, 26000}, {VolRelease, 1900}, {Volume, 24000}},
         {}, {}},
        {"bass", "acidline",
         {{Osc1Octave, -1}, {Osc1Wave, Saw}, {OscMix, 0}, {Cutoff, 25}, {Resonance, 820}, {EnvMod, 38},
          {FiltDecay, 2250}, {FiltSustain, 0}, {FiltRelease, 1800}, {VolDecay, 2600}, {VolSustain, 22000},
          {VolRelease, 1500}, {Distortion, 120}, {Glide, 900}, {Volume, 12000}},
         {}, {}},
        {"bass", "rubber",
         {{Osc1Octave, -1}, {Osc2Octave, -1}, {Osc1Wave, Pulse}, {Osc1PulseWidth, 8000}, {Osc2Wave, Square},
          {Osc2Detune, 8}, {OscMix, 16384}, {Cutoff, 18}, {Resonance, 450}, {EnvMod, 24}, {FiltAttack, 900},
          {FiltDecay, 2450}, {FiltSustain, 4000}, {VolSustain, 30000}, {VolRelease, 1600}, {Glide, 2200},
          {Volume, 15000}},
         {}, {}},
        {"bass", "fuzzbass",
         {{Osc1Octave, -1}, {Osc2Octave, 0}, {Osc1Wave, Saw}, {Osc2Wave, Square}, {Osc2Detune, -15},
          {OscMix, 11000}, {Cutoff, 70}, {Resonance, 200}, {EnvMod, 20}, {FiltDecay, 2100}, {FiltSustain, 9000},
          {Distortion, 420}, {VolDecay, 2200}, {VolSustain, 24000}, {VolRelease, 1400}, {Volume, 9000}},
         {}, {}},
        {"bass", "syncbass",
         {{Osc1Octave, -1}, {Osc2Octave, 0}, {Osc2Semitone, 7}, {Osc1Wave, Saw}, {Osc2Wave, Saw}, {OscMix, 32768},
          {Osc2FmAmount, 380}, {Cutoff, 130}, {Resonance, 300}, {EnvMod, 12}, {FiltDecay, 2300}, {FiltSustain, 8000},
          {VolDecay, 2500}, {VolSustain, 20000}, {VolRelease, 1500}, {Volume, 13000}},
         {{Osc2FmSource, FiltEnvUp}}, {OscSync}},

        // Leads.
        {"lead", "synclead",
         {{Osc2Semitone, 5}, {Osc1Wave, Saw}, {Osc2Wave, Saw}, {OscMix, 26000}, {Osc2FmAmount, 511}, {Cutoff, 420},
          {Resonance, 250}, {FiltAttack, 1700}, {FiltDecay, 2800}, {FiltSustain, 0}, {EnvMod, 8},
          {VolSustain, 28000}, {VolRelease, 2100}, {Lfo1Rate, 1720}, {Osc1FmAmount, 6}, {Volume, 19000}},
         {{Osc2FmSource, FiltEnvUp}, {Osc1FmSource, Lfo1Up}}, {OscSync}},
        {"lead", "sawlead",
         {{Osc1Wave, Saw}, {Osc2Wave, Saw}, {Osc2Detune, 22}, {Osc1Detune, -6}, {OscMix, 16384}, {Cutoff, 300},
          {Resonance, 380}, {EnvMod, 30}, {FiltDecay, 2500}, {FiltSustain, 12000}, {VolAttack, 1200},
          {VolSustain, 30000}, {VolRelease, 2300}, {Lfo1Rate, 1740}, {Osc1FmAmount, 5}, {Osc2FmAmount, 5},
          {DelayTime, 13230}, {DelayDepth, 6000}, {DelayDamping, 9000}, {Volume, 18000}},
         {{Osc1FmSource, Lfo1Up}, {Osc2FmSource, Lfo1Up}}, {}},
        {"lead", "glider",
         {{Osc1Wave, Square}, {Osc2Wave, Square}, {Osc2Octave, 1}, {Osc2Detune, 4}, {OscMix, 9000}, {Cutoff, 230},
          {Resonance, 500}, {EnvMod, 16}, {FiltDecay, 2400}, {FiltSustain, 16000}, {Glide, 4400},
          {VolSustain, 32768}, {VolRelease, 2400}, {DelayTime, 16538}, {DelayDepth, 8000}, {DelayDamping, 4000},
          {Volume, 17000}},
         {}, {}},
        {"lead", "pwmlead",
         {{Osc1Wave, Pulse}, {Osc2Wave, Pulse}, {Osc1PulseWidth, 12000}, {Osc2PulseWidth, 20000}, {Osc2Detune, -9}, {OscMix, 16384},
          {Osc1PwmAmount, 90}, {Osc2PwmAmount, 70}, {Lfo1Rate, 1100}, {Lfo2Rate, 1350}, {Cutoff, 200}, {Resonance, 150},
          {EnvMod, 12}, {FiltDecay, 2300}, {FiltSustain, 20000}, {VolAttack, 1500}, {VolSustain, 30000},
          {VolRelease, 2200}, {Volume, 14000}},
         {{Osc1PwmSource, Lfo1Up}, {Osc2PwmSource, Lfo2Down}}, {}},
        {"lead", "ringlead",
         {{Osc1Wave, Saw}, {Osc2Wave, Sine}, {Osc2Semitone, 7}, {Osc2Octave, 1}, {OscMix, 0}, {RingMod, 22000},
          {Cutoff, 380}, {Resonance, 200}, {EnvMod, 10}, {FiltDecay, 2400}, {FiltSustain, 18000},
          {VolSustain, 26000}, {VolRelease, 2200}, {Volume, 24000}},
         {{RingModSource, RingOsc2}}, {}},

        // Plucks.
        {"pluck", "pluck",
         {{Osc1Wave, Saw}, {Osc2Wave, Saw}, {Osc2Detune, 12}, {OscMix, 16384}, {Cutoff, 20}, {Resonance, 300},
          {EnvMod, 46}, {FiltDecay, 2200}, {FiltSustain, 0}, {FiltRelease, 2000}, {VolDecay, 2550},
          {VolSustain, 1}, {VolRelease, 2300}, {Volume, 14000}},
         {}, {}},
        {"pluck", "marimba",
         {{Osc1Wave, Sine}, {Osc2Wave, Triangle}, {Osc2Octave, 2}, {OscMix, 7000}, {Cutoff, 160}, {FilterType, TwoPole},
          {EnvMod, 20}, {FiltDecay, 1900}, {FiltSustain, 0}, {VolDecay, 2450}, {VolSustain, 1},
          {VolRelease, 2300}, {Volume, 26000}},
         {}, {}},
        {"pluck", "clav",
         {{Osc1Wave, Pulse}, {Osc1PulseWidth, 3000}, {Osc2Wave, Pulse}, {Osc2PulseWidth, 6000}, {Osc2Octave, 1}, {OscMix, 12000},
          {Cutoff, 120}, {Resonance, 420}, {EnvMod, 40}, {FiltDecay, 2000}, {FiltSustain, 2000}, {KeyTrack, 64},
          {VolDecay, 2300}, {VolSustain, 4000}, {VolRelease, 1300}, {Volume, 16000}},
         {}, {}},
        {"pluck", "echopluk",
         {{Osc1Wave, Triangle}, {Osc2Wave, Saw}, {Osc2Octave, 1}, {OscMix, 10000}, {Cutoff, 40}, {Resonance, 550},
          {EnvMod, 30}, {FiltDecay, 2150}, {FiltSustain, 0}, {VolDecay, 2350}, {VolSustain, 1},
          {VolRelease, 2100}, {DelayTime, 9923}, {DelayDepth, 14000}, {DelayDamping, 0}, {Volume, 26000}},
         {}, {}},

        // Sweeps: the filter moves by itself.
        {"sweep", "slowswp",
         {{Osc1Wave, Saw}, {Osc2Wave, Saw}, {Osc2Detune, 18}, {Osc2Octave, -1}, {OscMix, 14000}, {Cutoff, 60},
          {Resonance, 640}, {CutoffModAmount, 100}, {Lfo1Wave, LTriangle}, {Lfo1Rate, 300}, {VolAttack, 2300},
          {VolSustain, 32768}, {VolRelease, 2700}, {Volume, 10000}},
         {{CutoffModSource, Lfo1Up}}, {Lfo1Retrigger}},
        {"sweep", "wahwah",
         {{Osc1Wave, Saw}, {Osc2Wave, Pulse}, {Osc2PulseWidth, 10000}, {OscMix, 12000}, {Cutoff, 30}, {Resonance, 780},
          {CutoffModAmount, 60}, {Lfo1Wave, LSine}, {Lfo1Rate, 1480}, {VolSustain, 30000}, {VolRelease, 1900},
          {Volume, 10000}},
         {{CutoffModSource, Lfo1Up}}, {Lfo1Retrigger}},
        {"sweep", "riser",
         {{Osc1Wave, Saw}, {Osc2Wave, Square}, {Osc2Semitone, 7}, {OscMix, 12000}, {Cutoff, 15}, {Resonance, 700},
          {EnvMod, 64}, {FiltAttack, 2950}, {FiltDecay, 3000}, {FiltSustain, 26000}, {VolAttack, 1800},
          {VolSustain, 32768}, {VolRelease, 2500}, {Volume, 9500}},
         {}, {}},
        {"sweep", "pwmpad",
         {{Osc1Wave, Pulse}, {Osc2Wave, Pulse}, {Osc2Detune, 14}, {Osc1PulseWidth, 16384}, {Osc2PulseWidth, 16384}, {OscMix, 16384},
          {Osc1PwmAmount, 120}, {Osc2PwmAmount, 120}, {Lfo1Wave, LTriangle}, {Lfo1Rate, 700}, {Lfo2Rate, 860},
          {Cutoff, 150}, {Resonance, 200}, {CutoffModAmount, 40}, {VolAttack, 2650}, {VolSustain, 32768},
          {VolRelease, 2800}, {DelayTime, 19845}, {DelayDepth, 7000}, {DelayDamping, 12000}, {Volume, 13000}},
         {{Osc1PwmSource, Lfo1Up}, {Osc2PwmSource, Lfo2Up}, {CutoffModSource, Lfo2Up}}, {}},

        // Drones: long, held, slowly moving.
        {"drone", "drone",
         {{Osc1Octave, -1}, {Osc2Octave, -1}, {Osc1Wave, Saw}, {Osc2Wave, Saw}, {Osc2Semitone, 7}, {Osc2Detune, 3},
          {OscMix, 16384}, {Cutoff, 45}, {Resonance, 500}, {CutoffModAmount, 50}, {Lfo1Wave, LSine}, {Lfo1Rate, 100},
          {Lfo2Rate, 250}, {MixerModAmount, 40}, {VolAttack, 2900}, {VolSustain, 32768}, {VolRelease, 3000},
          {DelayTime, 22000}, {DelayDepth, 9000}, {DelayDamping, 6000}, {Volume, 22000}},
         {{CutoffModSource, Lfo1Up}, {MixerModSource, Lfo2Up}}, {}},
        {"drone", "organ",
         {{Osc1Wave, Square}, {Osc2Wave, Sine}, {Osc2Octave, 1}, {OscMix, 14000}, {Cutoff, 250}, {FilterType, TwoPole},
          {Lfo1Rate, 1760}, {Osc1FmAmount, 3}, {Osc2FmAmount, 3}, {VolAttack, 1300}, {VolSustain, 32768}, {VolRelease, 1800},
          {Volume, 11000}},
         {{Osc1FmSource, Lfo1Up}, {Osc2FmSource, Lfo1Up}}, {}},
        {"drone", "darkhum",
         {{Osc1Octave, -2}, {Osc2Octave, -2}, {Osc1Wave, Triangle}, {Osc2Wave, Saw}, {Osc2Detune, 6}, {OscMix, 20000},
          {Noise, 3000}, {Cutoff, 25}, {Resonance, 720}, {FilterType, TwoPole}, {CutoffModAmount, 30},
          {Lfo1Wave, LRandom}, {Lfo1Rate, 600}, {VolAttack, 2700}, {VolSustain, 32768}, {VolRelease, 3000},
          {Volume, 20000}},
         {{CutoffModSource, Lfo1Up}}, {}},

        // Effects.
        {"fx", "laser",
         {{Osc1Wave, Square}, {Osc2Wave, Saw}, {Osc1Octave, 2}, {Osc2Octave, 2}, {OscMix, 16384}, {Osc1FmAmount, 511},
          {Osc2FmAmount, 511}, {FiltDecay, 2350}, {FiltSustain, 0}, {Cutoff, 500}, {Resonance, 300}, {VolDecay, 2500},
          {VolSustain, 1}, {VolRelease, 2200}, {DelayTime, 6615}, {DelayDepth, 10000}, {Volume, 16000}},
         {{Osc1FmSource, FiltEnvUp}, {Osc2FmSource, FiltEnvUp}}, {}},
        {"fx", "wind",
         {{OscMix, 0}, {Noise, 32768}, {Cutoff, 50}, {Resonance, 880}, {FilterType, TwoPole}, {CutoffModAmount, 70},
          {Lfo1Wave, LSine}, {Lfo1Rate, 400}, {VolAttack, 2600}, {VolSustain, 32768}, {VolRelease, 2900},
          {Volume, 12000}},
         {{CutoffModSource, Lfo1Up}}, {}},
        {"fx", "siren",
         {{Osc1Wave, Triangle}, {Osc2Wave, Square}, {Osc2Octave, 1}, {OscMix, 8000}, {Osc1FmAmount, 300}, {Osc2FmAmount, 300},
          {Lfo1Wave, LTriangle}, {Lfo1Rate, 780}, {Cutoff, 400}, {VolSustain, 32768}, {VolRelease, 2000},
          {Volume, 16000}},
         {{Osc1FmSource, Lfo1Up}, {Osc2FmSource, Lfo1Up}}, {Lfo1Retrigger}},
        {"fx", "robot",
         {{Osc1Wave, Saw}, {Osc2Wave, Square}, {OscMix, 0}, {RingMod, 32768}, {Osc2FmAmount, 511}, {Lfo2Wave, LRandom},
          {Lfo2Rate, 1540}, {Cutoff, 350}, {Resonance, 450}, {VolSustain, 32768}, {VolRelease, 1700},
          {Volume, 18000}},
         {{RingModSource, RingOsc2}, {Osc2FmSource, Lfo2Up}}, {}},
        {"fx", "zapper",
         {{Osc1Wave, Sine}, {Osc2Wave, Triangle}, {Osc1Octave, 3}, {Osc2Octave, 2}, {Osc2Semitone, 7}, {OscMix, 9000},
          {Osc1FmAmount, 511}, {Osc2FmAmount, 511}, {VolDecay, 2700}, {VolSustain, 1}, {VolRelease, 2200},
          {FiltDecay, 2400}, {FiltSustain, 0}, {Cutoff, 999}, {Volume, 24000}},
         {{Osc1FmSource, FiltEnvUp}, {Osc2FmSource, VolEnvUp}}, {}},
    };
    return bank;
}

// clang-format on

const Sound& soundNamed(const char* name) {
    // The comparison goes through std::string because == on two const char* would compare
    // addresses, not text. With duplicate names the first entry wins, whatever its kind.
    for (const Sound& s : sounds())
        if (std::string(s.name) == name) return s;
    // A base name in states() that is not in the bank ends up here. In main, states() is first
    // called after the patches are saved, so those files are already on disk when the program
    // exits with 1.
    std::fprintf(stderr, "korvane-make-presets: no sound %s\n", name);
    std::exit(1);
}

// Makes a state's sound from a bank entry. The base comes in by value, so the bank's own entry
// stays as it is, and the patch and the state can have different kinds, names and knobs.
Sound renamed(const char* kind, const char* name, Sound base,
              std::vector<std::pair<Knob, int32_t>> more = {}) {
    base.kind = kind;
    base.name = name;
    // Appended, not replaced: applySound sets knobs in order, so the last value stays. For "bells"
    // VolSustain is first set to ringlead's 26000 and then to 1.
    base.knobs.insert(base.knobs.end(), more.begin(), more.end());
    return base;
}

// Gives the braces in states() the type Step, so that {12} means semitone 12 with the defaults:
// played, not stretched, octave 3. Mixed lists with rest() and tie() work too, since both return a
// Step.
std::vector<Step> s(std::initializer_list<Step> steps) { return steps; }

// clang-format off
const std::vector<State>& states() {
    // Each entry is a sound, then tempo, gate, direction and steps. "acidloop" runs at tempo 132
    // with gate 14000, forward through 16 steps; "polyrhy" has 7 steps, so its phrase length
    // becomes 7. The sounds are copied out of the other bank when this table is built, on the
    // first call.
    static const std::vector<State> bank = {
        {renamed("state", "acidloop", soundNamed("acidline")),
         {132, 14000, Direction::Forward,
          s({{0}, {0}, {12}, {0}, tie(3), {15}, {0}, rest(), {0}, {10}, {0}, tie(12), {7}, {0}, {5}, {3}})}},
        {renamed("state", "arpeggio", soundNamed("pluck")),
         {112, 9000, Direction::Alternate,
          s({{0}, {3}, {7}, {10}, {12}, {15}, {19}, {22}})}},
        {renamed("state", "walker", soundNamed("rubber")),
         {96, 26000, Direction::Forward,
          s({{0}, {0}, {7}, {12}, {10}, {7}, {5}, {3}, {5}, {5}, {12}, {10}, {7}, rest(), {5}, {7}})}},
        {renamed("state", "offbeat", soundNamed("fuzzbass")),
         {128, 7000, Direction::Forward,
          s({rest(), {0}, rest(), {0}, rest(), {12}, rest(), {0}, rest(), {0}, rest(), {3}, rest(), {0}, {10}, {12}})}},
        {renamed("state", "bells", soundNamed("ringlead"), {{VolSustain, 1}, {VolDecay, 2500}, {DelayTime, 11025}, {DelayDepth, 11000}}),
         {90, 6000, Direction::Random,
          s({{12}, {14}, {16}, {19}, {21}, {24}, {7}, {9}})}},
        {renamed("state", "trancer", soundNamed("sawlead")),
         {138, 12000, Direction::Forward,
          s({{12}, {12}, {24}, {12}, {15}, {12}, {22}, {12}, {10}, {10}, {22}, {10}, {8}, {8}, {20}, {10}})}},
        {renamed("state", "dubecho", soundNamed("echopluk")),
         {80, 5000, Direction::Forward,
          s({{0}, rest(), rest(), {7}, rest(), rest(), {3}, rest(), {0}, rest(), rest(), {10}, rest(), rest(), rest(), rest()})}},
        {renamed("state", "polyrhy", soundNamed("marimba")),
         {120, 8000, Direction::Reverse,
          s({{12}, {19}, {15}, {24}, {17}, {22}, {14}})}},
    };
    return bank;
}

// clang-format on

// ---- making them ----

class ChosenFile final : public FileDialog {
public:
    // Answers the save command at once with the prepared path and opens no window. The setup is
    // ignored, so neither a folder nor a file type proposed in it has an influence on the path.
    std::optional<std::string> run(const DialogSetup&) override { return path; }
    // Must be set before the save command is called, as save() does; run() hands out whatever it
    // holds at that moment.
    std::string path;
};

// Works the main window's controls as a user would, so it needs an instrument in its starting
// state: unlisted knobs and selectors are not reset, and the switches are clicked blindly.
// number() turns the enum names into the numbers by which Form1 finds its controls.
void applySound(Instrument& k, const Sound& s) {
    for (const auto& [knob, v] : s.knobs) k.Form1.MMWheel(number(knob)).setValue(v);
    for (const auto& [row, item] : s.sources) k.Form1.comboBox(number(row)).choose(item);
    for (SoundSwitch sw : s.switches) k.Form1.soundSwitch(sw).click();
}

// Enters the phrase through the sequencer window's controls: first tempo, gate, length and
// direction, then one column for each step. It sets nothing in the sound, so save() can run it
// after applySound without disturbing that.
void applySequence(Instrument& k, const Sequence& q) {
    TForm3& w = k.Form3;
    w.MMLedspin1.setValue(q.tempo);
    w.GateSlider1.setValue(q.gate);
    // The phrase length follows the table, so adding or removing a step needs no second number to
    // be changed.
    w.MMledspin2.setValue(static_cast<int32_t>(q.steps.size()));
    w.pressDirection(q.direction);
    for (size_t i = 0; i < q.steps.size(); ++i) {
        const Step& st = q.steps[i];
        // Columns are numbered from 1 and the steps from 0: steps[0] goes to column 1, and the
        // last of 16 steps, steps[15], to column 16.
        TForm3::StepColumn& c = w.column(static_cast<int>(i) + 1);
        // The note slider's position 11 is the low C.
        c.MMSlider.setValue(11 + st.semitone);
        // The slider gives the note relative to the low C at octave 3; this wheel shifts it by
        // whole octaves. Steps that do not name an octave put the wheel on 3.
        c.MMWheel.setValue(st.octave);
        // A click flips the button, so it is made just when the state differs from the wanted one.
        // This gives the right result whichever way the button starts: a rest clicks a lit Play
        // once and leaves a dark one alone.
        if (c.Play.StateOn() != st.play) c.Play.click();
        if (c.Stretch.StateOn() != st.stretch) c.Stretch.click();
    }
}

// Makes one file, and q decides which kind: without a sequence a patch (.kvp), with one a state
// (.kvb). On failure it prints the path and returns false, which ends main's loop.
bool save(const std::string& dir, const Sound& s, const Sequence* q) {
    const std::string folder = dir + "/" + s.kind;
    std::error_code ec;
    // The error_code overload does not throw on a file system error, and an existing folder is no
    // error. ec is not looked at, because the save's own result below tells whether the file could
    // be written.
    std::filesystem::create_directories(folder, ec);
    // Declared before the instrument that is given it, so it is destroyed after that instrument.
    ChosenFile dialog;
    // A new instrument for each file: settings from the previous sound would otherwise remain
    // wherever the next one lists nothing, and a switch left on would be clicked off.
    Instrument k([](Engine& e) { return std::make_unique<OfflineOutput>(e); }, dialog);
    applySound(k, s);
    if (q) applySequence(k, *q);
    // Set before the save command, which asks the dialog for it. The results look like
    // DIR/bass/subbass.kvp and DIR/state/acidloop.kvb.
    dialog.path = folder + "/" + s.name + (q ? ".kvb" : ".kvp");
    const SaveResult r = q ? k.Form5.SaveState() : k.Form5.SavePatch();
    // Whatever is not kSaved counts as a failure, so a save that ended without an error but also
    // without a file does not pass for success.
    if (r != SaveResult::kSaved) {
        std::fprintf(stderr, "korvane-make-presets: cannot write %s\n", dialog.path.c_str());
        return false;
    }
    return true;
}

}  // namespace

// Returns 2 for a wrong command line, 1 at the first file that cannot be saved and 0 when all are
// written. Files saved before a failure stay in DIR.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: korvane-make-presets DIR\n", stderr);
        return 2;
    }
    // The save dialog takes a relative name in its own folder; this one is meant from here.
    const std::string dir = std::filesystem::absolute(argv[1]).string();
    // The null sequence makes these patches. They come before the states, whose table is not built
    // until the next loop calls states().
    for (const Sound& s : sounds())
        if (!save(dir, s, nullptr)) return 1;
    for (const State& st : states())
        if (!save(dir, st.sound, &st.sequence)) return 1;
    return 0;
}
