// How the MIDI input plays the voice: the channel it listens to, the pitch wheel's range and
// how much a note's velocity moves its volume and its filter envelope.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

namespace korvane {

struct PlayingOptions {
    static constexpr int32_t kOmni = 0;  // every channel
    static constexpr int32_t kMaxBendRange = 24;

    int32_t channel = 1;         // 1..16, or kOmni
    int32_t bendRange = 0;       // semitones at either end of the wheel, 0..24
    int32_t velocityVolume = 0;  // 0..100: % of the volume a soft note loses; 0: velocity has no effect
    int32_t velocityFilter = 0;  // 0..100: the same for the filter envelope's depth

    // Classic plays channel 1 with no bend; Live listens on every channel with a bend of two
    // semitones. Velocity has no effect in either until it is asked for.
    static PlayingOptions defaults(bool live) {
        PlayingOptions o;
        if (live) {
            o.channel = kOmni;
            o.bendRange = 2;
        }
        return o;
    }

    // Every value held to its range.
    PlayingOptions limited() const {
        PlayingOptions o = *this;
        o.channel = std::clamp(o.channel, 0, 16);
        o.bendRange = std::clamp(o.bendRange, 0, kMaxBendRange);
        o.velocityVolume = std::clamp(o.velocityVolume, 0, 100);
        o.velocityFilter = std::clamp(o.velocityFilter, 0, 100);
        return o;
    }

    bool listensTo(uint8_t status) const { return channel == kOmni || (status & 0x0F) + 1 == channel; }

    // "Omni" or "1".."16", as the settings and korvane-render's --channel write it.
    static std::string channelText(int32_t channel) {
        return channel == kOmni ? std::string("omni") : std::to_string(channel);
    }
    // The same back, false for anything else.
    static bool parseChannel(const std::string& text, int32_t& channel) {
        std::string t;
        for (const char c : text) t += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (t == "omni") {
            channel = kOmni;
            return true;
        }
        if (t.empty() || t.size() > 2 || t.find_first_not_of("0123456789") != std::string::npos) return false;
        const int32_t n = std::stoi(t);
        if (n < 1 || n > 16) return false;
        channel = n;
        return true;
    }
};

}  // namespace korvane
