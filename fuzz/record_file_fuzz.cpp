// A patch, sequence or state file of any content loaded through its menu command, then played:
// the loaded values must keep every later read inside its table. KORVANE_FUZZ_RECORD picks the
// command (0 patch, 1 sequence, 2 state).
#include "fuzz/FuzzInstrument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static korvane::fuzz::FuzzInstrument rig;
    rig.file.hold(data, size);
    auto& files = rig.k->Form5;
    if (KORVANE_FUZZ_RECORD == 0) files.LoadPatch();
    if (KORVANE_FUZZ_RECORD == 1) files.LoadSeq();
    if (KORVANE_FUZZ_RECORD == 2) files.LoadState();
    // Long enough for ticks at the fastest tempo and for a pass to end on a short phrase.
    rig.render(24);
    return 0;
}
