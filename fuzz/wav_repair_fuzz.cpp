// korvane-render --repair on a file of any content: it is left as it was, or repaired into a
// finished recording (which a second look finds complete) holding the same samples as before.
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/WavRepair.h"
#include "fuzz/FuzzInstrument.h"
#include "fuzz/SpecialInputs.h"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::MemoryFile file;
    static fuzz::SpecialInputs special;
    std::string refused;
    if (repairWavFile(special.pick(size).path, refused).empty()) std::abort();  // never repaired
    file.hold(data, size);
    const WavRepair plan = planWavRepair(size == 0 ? nullptr : data, size);
    std::string done;
    const std::string error = repairWavFile(*file.run({}), done);
    const std::vector<uint8_t> after = file.bytes();
    if (plan.result != WavRepair::Result::kRepair) {
        // Refused or already complete: not a byte changes.
        if (after.size() != size || (size > 0 && std::memcmp(after.data(), data, size) != 0)) std::abort();
        if ((plan.result == WavRepair::Result::kComplete) != error.empty()) std::abort();
        return 0;
    }
    if (!error.empty()) std::abort();
    const WavRepair again = planWavRepair(after.data(), after.size());
    if (again.result != WavRepair::Result::kComplete || again.dataBytes != plan.dataBytes) std::abort();
    const size_t header = WavWriter::kHeaderBytes;
    if (plan.dataBytes > 0 && std::memcmp(after.data() + header, data + header, plan.dataBytes) != 0) std::abort();
    return 0;
}
