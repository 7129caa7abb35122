// MIDI bytes through DoEvent while the sequencer plays: any run of three-byte events is shown
// and plays or releases the voice without a fault. A buffer is rendered after every fourth
// event, so queued notes reach the render loop.
#include <cstdlib>
#include <string>

#include "fuzz/FuzzInstrument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static korvane::fuzz::FuzzInstrument rig;
    auto& midi = rig.k->midi;
    for (size_t i = 0; i + 3 <= size; i += 3) {
        midi.DoEvent(data[i], data[i + 1], data[i + 2]);
        if (midi.Edit1.size() != 8) std::abort();
        if (i % 12 == 9) rig.render(1);
    }
    rig.render(1);
    return 0;
}
