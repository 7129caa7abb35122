// What the plugin stores in a host's session beside its port values: the patch record (the
// knobs as they stand, also after a patch load the ports do not show, and its reserved bytes),
// the sequence record, the queued phrase, and the port values last applied, so that ports a host
// restores unchanged do not undo a loaded patch or sequence.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "files/PatchRecord.h"
#include "files/SeqRecord.h"

namespace korvane {

struct PluginState {
    static constexpr uint32_t kVersion = 1;

    PatchRecord::Bytes patch{};
    SeqRecord::Bytes seq{};
    int32_t nextPhrase = 1;
    std::vector<int32_t> ports;  // one per control port

    // "KVST", version, port count, the two records, the phrase, the ports; little-endian.
    std::vector<uint8_t> encode() const;
    static size_t encodedSize(size_t ports);
    // Nothing for bytes of another layout, a newer version or another number of ports; error
    // then says why.
    static std::optional<PluginState> decode(const uint8_t* bytes, size_t size, size_t ports, const char** error);
};

}  // namespace korvane
