/*
 * Moves the sound setting between the panel, the CurPatch image and a patch file. Saving goes from
 * panel to CurPatch to encoded bytes; loading lays the file's bytes over the encoded CurPatch,
 * decodes the result and sets the panel from it. CurPatch therefore also supplies what a short
 * file lacks.
 */
#include "forms/PatchFile.h"

#include <algorithm>

#include "files/RecordFile.h"
#include "forms/FrontPanel.h"

namespace korvane {

namespace {

constexpr const char* kPatchFilter = "Korvane Patch  (*.kvp)|*.kvp|All files (*.*)|*.*";

// Switch bytes 1..3 and selector slots 1..7, in record order.
LedSwitch& patchSwitch(TForm1& form, int byte) { return form.soundSwitch(kSwitchRows[byte - 1].sw); }
// Sized by the row table, so a row added there also needs a place in PatchRecord::Switches.
constexpr int kPatchSwitches = static_cast<int>(std::size(kSwitchRows));
constexpr int kPatchSelectors = kSelectorCount;

}  // namespace

DialogSetup patchSaveSetup() { return {"Korvane - save patch", "KVP", kPatchFilter}; }
DialogSetup patchLoadSetup() { return {"Korvane - load patch", "KVP", kPatchFilter}; }

PatchRecord PatchFile::currentPatch() const {
    // Starting from a copy carries over record content that the panel does not hold.
    PatchRecord r = CurPatch;
    r.Version = PatchRecord::kVersion;
    r.Reserved = 0;
    for (int n = 1; n <= kWheelCount; ++n) r.Knobs[n - 1] = form_.MMWheel(n).Value();
    for (int s = 1; s <= kPatchSwitches; ++s) r.Switches[s - 1] = patchSwitch(form_, s).StateOn() ? 1 : 0;
    for (int s = 1; s <= kPatchSelectors; ++s)
        r.Selectors[s - 1] = form_.comboBox(kSelectorRows[s - 1].combo).ItemIndex();
    return r;
}

void PatchFile::RestorePatch() {
    // Controls count from 1 and the record's arrays from 0, so knob 1 is Knobs[0], as in
    // currentPatch.
    for (int n = 1; n <= kWheelCount; ++n) form_.MMWheel(n).setValue(CurPatch.Knobs[n - 1]);
    for (int s = 1; s <= kPatchSwitches; ++s) patchSwitch(form_, s).setStateOn(CurPatch.Switches[s - 1] != 0);
    for (int s = 1; s <= kPatchSelectors; ++s)
        form_.comboBox(kSelectorRows[s - 1].combo).setItemIndex(CurPatch.Selectors[s - 1]);
    form_.DisplayInit();
}

SaveResult PatchFile::SavePatch() {
    // Taken before the dialog, so CurPatch follows the panel even when the save is cancelled.
    GetCurPatch();
    const std::optional<std::string> path = dialogs_.runSave(dialog_, patchSaveSetup());
    if (!path) return SaveResult::kCancelled;
    const PatchRecord::Bytes bytes = CurPatch.encode();
    return writeRecordFile(*path, bytes.data(), bytes.size()) ? SaveResult::kSaved : SaveResult::kFailed;
}

std::optional<size_t> PatchFile::LoadPatch() {
    const std::optional<std::string> path = dialogs_.runOpen(dialog_, patchLoadSetup());
    if (!path) return std::nullopt;
    return loadPatchFile(*path);
}

size_t PatchFile::loadPatchFile(const std::string& path) {
    PatchRecord::Bytes bytes = CurPatch.encode();
    const size_t got = readRecordFile(path, bytes.data(), bytes.size());
    // A file that gives nothing (missing, unreadable, empty) changes nothing: restoring the old
    // image would throw away the panel's setting and report a load that did not happen.
    if (got == 0) return got;
    loadImage(bytes.data(), got);
    form_.show("LOAD PATCH : " + upperFileName(path));
    // Set only once bytes were read, so a failed load keeps the earlier path, which
    // MainCommands::stepPatch reports to the document.
    lastLoaded_ = path;
    return got;
}

void PatchFile::loadImage(const uint8_t* bytes, size_t got) {
    if (got == 0) return;
    // The base is CurPatch, not the panel. With got 100, bytes 0 to 99 come from the file and 100
    // to 259 from CurPatch, so RestorePatch also resets knobs turned since CurPatch was last
    // taken. A got beyond the image size is cut by min.
    PatchRecord::Bytes image = CurPatch.encode();
    std::copy(bytes, bytes + std::min(got, image.size()), image.begin());
    CurPatch = PatchRecord::decode(image);
    RestorePatch();
}

}  // namespace korvane
