// A patch, sequence or state file of any content loaded through its menu command, then played:
// the loaded values must keep every later read inside its table. KORVANE_FUZZ_RECORD picks the
// command (0 patch, 1 sequence, 2 state). A special file given to the same command is refused.
#include <cstdlib>
#include <optional>

#include "fuzz/FuzzInstrument.h"
#include "fuzz/SpecialInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static korvane::fuzz::FuzzInstrument rig;
    rig.file.hold(data, size);
    auto& files = rig.k->Form5;
    if (KORVANE_FUZZ_RECORD == 0) files.LoadPatch();
    if (KORVANE_FUZZ_RECORD == 1) files.LoadSeq();
    if (KORVANE_FUZZ_RECORD == 2) files.LoadState();
    // Long enough for ticks at the fastest tempo and for a pass to end on a short phrase.
    rig.render(24);
    // A special file where a record file is expected: refused, nothing loaded.
    static korvane::fuzz::SpecialInputs special;
    rig.file.answerOnce(special.pick(size).path);
    std::optional<size_t> got;
    if (KORVANE_FUZZ_RECORD == 0) got = files.LoadPatch();
    if (KORVANE_FUZZ_RECORD == 1) got = files.LoadSeq();
    if (KORVANE_FUZZ_RECORD == 2) got = files.LoadState();
    if (got != size_t{0}) std::abort();
    return 0;
}
