#include "plugin/PluginState.h"

#include <algorithm>
#include <cstring>

#include "engine/LittleEndian.h"

namespace korvane {

namespace {
constexpr uint8_t kMagic[4] = {'K', 'V', 'S', 'T'};
constexpr size_t kHeader = 12;
}  // namespace

size_t PluginState::encodedSize(size_t ports) {
    return kHeader + PatchRecord::kSize + SeqRecord::kSize + 4 + 4 * ports;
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
    return b;
}

std::optional<PluginState> PluginState::decode(const uint8_t* b, size_t size, size_t ports, const char** error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return std::nullopt;
    };
    if (b == nullptr || size < kHeader || std::memcmp(b, kMagic, 4) != 0) return fail("not a Korvane state");
    const int32_t version = getInt32(b, 4);
    if (version < 1) return fail("a damaged state (bad version)");
    if (static_cast<uint32_t>(version) > kVersion) return fail("a state from a newer version of Korvane");
    if (getInt32(b, 8) != static_cast<int32_t>(ports) || size != encodedSize(ports))
        return fail("a damaged state (wrong size)");
    PluginState s;
    size_t at = kHeader;
    std::copy(b + at, b + at + s.patch.size(), s.patch.begin());
    at += s.patch.size();
    std::copy(b + at, b + at + s.seq.size(), s.seq.begin());
    at += s.seq.size();
    s.nextPhrase = getInt32(b, at);
    at += 4;
    if (s.nextPhrase < 1 || s.nextPhrase > 16) return fail("a damaged state (bad phrase)");
    s.ports.resize(ports);
    for (size_t i = 0; i < ports; ++i, at += 4) s.ports[i] = getInt32(b, at);
    return s;
}

}  // namespace korvane
