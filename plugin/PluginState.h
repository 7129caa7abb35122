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
    // 2: the Scala tuning's keys and a checksum at the end. Version 1 (without them) is still
    // read.
    static constexpr uint32_t kVersion = 2;

    PatchRecord::Bytes patch{};
    SeqRecord::Bytes seq{};
    int32_t nextPhrase = 1;
    std::vector<int32_t> ports;  // one per control port
    // The keys of the Scala tuning last loaded (the files may be gone when the session opens).
    bool haveScala = false;
    std::array<double, 132> scalaKeys{};

    // "KVST", version, port count, the two records, the phrase, the ports, whether there is a
    // Scala tuning and its keys (IEEE doubles), the CRC-32 of all that; little-endian.
    std::vector<uint8_t> encode() const;
    static size_t encodedSize(size_t ports, uint32_t version = kVersion);
    // Nothing for bytes of another layout, a newer version, a wrong checksum or more ports
    // than `starts` has; error then says why. A state saved before ports were added has
    // fewer: those take their start values.
    static std::optional<PluginState> decode(const uint8_t* bytes, size_t size, const std::vector<int32_t>& starts,
                                             const char** error);
};

}  // namespace korvane
