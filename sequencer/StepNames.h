// The texts the sequencer window shows for a step: the note slider's position as the program's
// own table names it, and the octave wheel's offset from the middle octave.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sequencer/SeqStore.h"

namespace korvane {

// Position 1..37 ("C4" at 13); the octave number in these names steps up at A. Empty outside.
inline std::string_view tableNoteName(int32_t position) {
    static constexpr std::string_view kNames[kNoteMax] = {
        "C3",  "C#3", "D3",  "D#3", "E3",  "F3",  "F#3", "G3",  "G#3", "A4",  "A#4", "B4", "C4",
        "C#4", "D4",  "D#4", "E4",  "F4",  "F#4", "G4",  "G#4", "A5",  "A#5", "B5",  "C5", "C#5",
        "D5",  "D#5", "E5",  "F5",  "F#5", "G5",  "G#5", "A6",  "A#6", "B6",  "C6",
    };
    return position >= kNoteMin && position <= kNoteMax ? kNames[position - 1] : std::string_view();
}

// "-2", "-1", "+0", "+1", "+2".
inline std::string signedText(int32_t n) {
    std::string text = std::to_string(n);
    if (n >= 0) text.insert(text.begin(), '+');
    return text;
}

}  // namespace korvane
