// The state record (".kvb"): a patch record followed by a sequence record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "files/PatchRecord.h"
#include "files/SeqRecord.h"

namespace korvane {

struct StateRecord {
    static constexpr size_t kSize = PatchRecord::kSize + SeqRecord::kSize;
    static constexpr size_t kSeqOffset = PatchRecord::kSize;
    using Bytes = std::array<uint8_t, kSize>;
};
static_assert(StateRecord::kSize == 5328);

}  // namespace korvane
