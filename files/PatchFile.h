// The patch file (".kvp"): the front panel's sound setting as one 260-byte record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "files/FileDialog.h"
#include "files/SharedDialogs.h"

namespace korvane {

class TForm1;

// Byte for byte as stored, all integers signed 32-bit little-endian:
//   0 Version, 4 Reserved, 8 Knobs[50] (slot n = MMWheel<n>, 43..50 reserved),
//   208 Switches[12] (1 LEDButton17, 2 LEDButton23, 3 LEDButton2, 4..12 reserved),
//   220 Selectors[10] (1..6 ComboBox1..6, 7 ComboBox8, 8..10 reserved).
struct PatchRecord {
    static constexpr size_t kSize = 260;
    static constexpr int kKnobSlots = 50;
    static constexpr int kSwitchBytes = 12;
    static constexpr int kSelectorSlots = 10;
    static constexpr size_t kKnobsOffset = 8;
    static constexpr size_t kSwitchesOffset = 208;
    static constexpr size_t kSelectorsOffset = 220;
    static constexpr int kVersion = 3;

    using Bytes = std::array<uint8_t, kSize>;

    int32_t Version = 0;
    int32_t Reserved = 0;
    int32_t Knobs[kKnobSlots] = {};          // Knobs[n - 1] is slot n
    uint8_t Switches[kSwitchBytes] = {};     // Switches[n - 1] is byte n
    int32_t Selectors[kSelectorSlots] = {};  // Selectors[n - 1] is slot n

    Bytes encode() const;
    static PatchRecord decode(const Bytes& bytes);

    bool operator==(const PatchRecord&) const = default;
};

// The dialog settings of the two patch commands.
DialogSetup patchSaveSetup();
DialogSetup patchLoadSetup();

// The patch operations. CurPatch is the program-wide patch image, zero-filled at start; the
// state file operations use it and these operations too.
class PatchFile {
public:
    PatchFile(SharedDialogs& dialogs, TForm1& form, FileDialog& dialog)
        : dialogs_(dialogs), form_(form), dialog_(dialog) {}

    PatchRecord CurPatch;

    // The panel into CurPatch; reserved bytes are left as they are.
    void GetCurPatch() { CurPatch = currentPatch(); }
    // What GetCurPatch would make CurPatch, leaving it as it is.
    PatchRecord currentPatch() const;
    // CurPatch onto the panel: knobs 1..42 through their setters (clamped, handlers on a real
    // change), switches and selectors without handlers (an index outside a list selects nothing),
    // then DisplayInit.
    void RestorePatch();
    // GetCurPatch, then the save dialog; writes the 260 bytes as the whole file. A file that cannot
    // be written is left as it was and nothing is written.
    SaveResult SavePatch();
    // The open dialog, then as many of the file's first 260 bytes as it has over CurPatch,
    // RestorePatch and "LOAD PATCH : " with the file's name. Returns how many bytes the file gave;
    // 0 (a file that cannot be opened or is empty) changes nothing. Nothing on cancel.
    std::optional<size_t> LoadPatch();
    // A load's second half, once the file's first got bytes (at most 260) are read: over
    // CurPatch, then RestorePatch. got 0 changes nothing.
    void loadImage(const uint8_t* bytes, size_t got);
    // LoadPatch with path chosen (a preset from the menu): everything after the dialog.
    size_t loadPatchFile(const std::string& path);
    // The last patch file a load took bytes from, empty before the first.
    const std::string& lastLoaded() const { return lastLoaded_; }

private:
    SharedDialogs& dialogs_;
    TForm1& form_;
    FileDialog& dialog_;
    std::string lastLoaded_;
};

}  // namespace korvane
