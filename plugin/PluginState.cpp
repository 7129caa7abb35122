/*
 * Turns a PluginState into one flat run of bytes for the host's session, and back. encode writes
 * the fields at a running offset and decode walks the same order, so a change to one needs the
 * same change in the other and in encodedSize. decode settles the header, the exact size and, from
 * version 2 on, the checksum before it reads the records, and returns either a whole state or
 * nothing.
 */
#include "plugin/PluginState.h"

#include <algorithm>
#include <bit>
#include <tuple>
#include <cstring>

#include "engine/LittleEndian.h"

namespace korvane {

namespace {
constexpr uint8_t kMagic[4] = {'K', 'V', 'S', 'T'};
constexpr size_t kHeader = 12;

// CRC-32 (the zlib one, reflected polynomial 0xEDB88320).
uint32_t crc32(const uint8_t* b, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= b[i];
        // The subtraction makes a mask, all ones when the low bit is set and zero otherwise, so
        // the polynomial goes in without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}
}  // namespace

// Version 1 ends after the ports; version 2 adds 4 + 8 * 132 + 4 = 1064 bytes for the tuning flag,
// the keys and the checksum.
size_t PluginState::encodedSize(size_t ports, uint32_t version) {
    return kHeader + PatchRecord::kSize + SeqRecord::kSize + 4 + 4 * ports +
           (version >= 2 ? 4 + 8 * std::tuple_size_v<decltype(scalaKeys)> + 4 : 0);
}

std::vector<uint8_t> PluginState::encode() const {
    std::vector<uint8_t> b(encodedSize(ports.size()));
    std::memcpy(b.data(), kMagic, 4);
    putInt32(b.data(), 4, static_cast<int32_t>(kVersion));
    putInt32(b.data(), 8, static_cast<int32_t>(ports.size()));
    size_t at = kHeader;
    std::copy(patch.begin(), patch.end(), b.begin() + static_cast<ptrdiff_t>(at));
    at += patch.size();
    std::copy(seq.begin(), seq.end(), b.begin() + static_cast<ptrdiff_t>(at));
    at += seq.size();
    putInt32(b.data(), at, nextPhrase);
    at += 4;
    for (int32_t v : ports) {
        putInt32(b.data(), at, v);
        at += 4;
    }
    putInt32(b.data(), at, haveScala ? 1 : 0);
    at += 4;
    for (double hz : scalaKeys) {
        const auto bits = std::bit_cast<uint64_t>(hz);
        putLE32(b.data(), at, static_cast<uint32_t>(bits));
        putLE32(b.data(), at + 4, static_cast<uint32_t>(bits >> 32));
        at += 8;
    }
    // The checksum goes in last, over everything before it, header included: at is now the total
    // size less 4, the span decode checks.
    putInt32(b.data(), at, static_cast<int32_t>(crc32(b.data(), at)));
    return b;
}

std::optional<PluginState> PluginState::decode(const uint8_t* b, size_t size, const std::vector<int32_t>& starts,
                                               const char** error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return std::nullopt;
    };
    if (b == nullptr || size < kHeader || std::memcmp(b, kMagic, 4) != 0) return fail("not a Korvane state");
    const int32_t version = getInt32(b, 4);
    if (version < 1) return fail("a damaged state (bad version)");
    if (static_cast<uint32_t>(version) > kVersion) return fail("a state from a newer version of Korvane");
    const int32_t stored = getInt32(b, 8);
    // Bounded before it enters the size arithmetic, so a huge count cannot wrap it.
    if (stored < 0 || static_cast<size_t>(stored) > starts.size()) return fail("a damaged state (wrong size)");
    const auto ports = static_cast<size_t>(stored);
    // The exact match is what lets the reads below go without bounds checks.
    if (size != encodedSize(ports, static_cast<uint32_t>(version))) return fail("a damaged state (wrong size)");
    if (version >= 2 && static_cast<uint32_t>(getInt32(b, size - 4)) != crc32(b, size - 4))
        return fail("a damaged state (checksum mismatch)");
    PluginState s;
    size_t at = kHeader;
    std::copy(b + at, b + at + s.patch.size(), s.patch.begin());
    at += s.patch.size();
    std::copy(b + at, b + at + s.seq.size(), s.seq.begin());
    at += s.seq.size();
    s.nextPhrase = getInt32(b, at);
    at += 4;
    if (s.nextPhrase < 1 || s.nextPhrase > 16) return fail("a damaged state (bad phrase)");
    // With 10 start values and 8 stored ports, entries 0 to 7 are overwritten and 8 and 9 keep
    // their starts.
    s.ports = starts;
    for (size_t i = 0; i < ports; ++i, at += 4) s.ports[i] = getInt32(b, at);
    if (version >= 2) {
        const int32_t scala = getInt32(b, at);
        at += 4;
        if (scala != 0 && scala != 1) return fail("a damaged state (bad tuning)");
        s.haveScala = scala == 1;
        for (double& hz : s.scalaKeys) {
            // Low word first, as encode wrote it; the high word is widened before the shift, since
            // a 32-bit value cannot be shifted by 32.
            hz = std::bit_cast<double>(getLE32(b, at) | static_cast<uint64_t>(getLE32(b, at + 4)) << 32);
            at += 8;
        }
    }
    return s;
}

}  // namespace korvane
