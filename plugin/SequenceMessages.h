// The sequence between the plugin and its window, as atom messages: the window sends an edit of
// the phrase it shows (a step's note, octave, Play or Stretch; the phrase's length, gate or
// direction; the phrase chosen; Copy and Paste), the plugin answers with the current phrase as it now has it.
// Plain numbers both ways: forged and read without allocating, on the audio thread too.
#pragma once

#include <lv2/atom/forge.h>

#include <cstdint>
#include <optional>

#include "plugin/Uris.h"

namespace korvane {

inline constexpr int kViewSteps = 16;

// The current phrase: what the sequencer window shows of it.
struct PhraseView {
    int32_t phrase = 1;      // current, 1..16
    int32_t next = 1;        // queued to play next
    int32_t steps = 16;      // its length
    int32_t gate = 16384;
    int32_t direction = 0;   // Forward, Alternate, Reverse, Random; -1 for none of them
    bool playing = false;
    int32_t note[kViewSteps] = {};
    int32_t octave[kViewSteps] = {};
    bool play[kViewSteps] = {};
    bool stretch[kViewSteps] = {};
    bool operator==(const PhraseView&) const = default;
};

// One edit. step is 1..16 for a step's field, 0 otherwise; field is one of the Uris' stepNote,
// stepOctave, stepPlay, stepStretch, phraseSteps, phraseGate, phraseDirection, currentPhrase,
// copyPhrase, pastePhrase (the last two with no value).
struct SequenceEdit {
    LV2_URID field = 0;
    int32_t step = 0;
    int32_t value = 0;
};

// Each writes one object at the forge's place; false when its buffer is full.
bool forgePhraseView(LV2_Atom_Forge& forge, const Uris& u, const PhraseView& v);
bool forgeSequenceEdit(LV2_Atom_Forge& forge, const Uris& u, const SequenceEdit& e);

// An object read back; nothing for another kind of object or a malformed one.
std::optional<PhraseView> readPhraseView(const Uris& u, const LV2_Atom_Object* obj);
std::optional<SequenceEdit> readSequenceEdit(const Uris& u, const LV2_Atom_Object* obj);

}  // namespace korvane
