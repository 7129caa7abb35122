// Driving a plugin instance over a stretch of host time with timed events and port changes,
// in blocks of chosen lengths, and the reference korvane-render gives for the same events.
#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/TestFiles.h"
#include "tests/plugin/Lv2Host.h"

namespace korvane::test {

// A port set to a value at an absolute frame (before the block that starts there).
struct PortChange {
    int64_t frame;
    std::string symbol;
    float value;
};

// An event at an absolute frame.
struct TimedEvent {
    int64_t frame;
    HostEvent event;
};

inline TimedEvent note(int64_t frame, uint8_t status, uint8_t key, uint8_t velocity) {
    TimedEvent t{frame, {}};
    t.event.kind = HostEvent::kMidi;
    t.event.midi[0] = status;
    t.event.midi[1] = key;
    t.event.midi[2] = velocity;
    return t;
}

// The events as korvane-render's events file gives them (MIDI only).
inline std::string eventsText(const std::vector<TimedEvent>& events) {
    std::string s;
    char line[64];
    for (const auto& e : events) {
        std::snprintf(line, sizeof line, "%lld %02X %02X %02X\n", static_cast<long long>(e.frame), e.event.midi[0],
                      e.event.midi[1], e.event.midi[2]);
        s += line;
    }
    return s;
}

// The program starts its voice at its 5 Hz start-up pitch, the plugin with it released: a key
// pressed and let go at frame 0 leaves the program's voice as the plugin's starts, so that the
// two can be compared from frame 0 where no note comes first.
inline std::vector<TimedEvent> releasedStart() { return {note(0, 0x90, 60, 100), note(0, 0x80, 60, 0)}; }

// Block lengths: a fixed one, or random ones (1..max) from a seed.
using BlockSizer = std::function<uint32_t()>;
inline BlockSizer fixedBlocks(uint32_t n) {
    return [n] { return n; };
}
inline BlockSizer randomBlocks(uint32_t seed, uint32_t max = 4096) {
    auto rng = std::make_shared<std::mt19937>(seed);
    return [rng, max] { return std::uniform_int_distribution<uint32_t>(1, max)(*rng); };
}

// Runs frames of host time. Blocks end at every port change so that it lands on a block start.
inline std::vector<float> runPlugin(Lv2Instance& in, int64_t frames, std::vector<TimedEvent> events,
                                    const BlockSizer& sizer, std::vector<PortChange> changes = {}) {
    std::stable_sort(events.begin(), events.end(), [](auto& a, auto& b) { return a.frame < b.frame; });
    std::stable_sort(changes.begin(), changes.end(), [](auto& a, auto& b) { return a.frame < b.frame; });
    std::vector<float> out;
    out.reserve(static_cast<size_t>(frames));
    size_t e = 0, c = 0;
    for (int64_t pos = 0; pos < frames;) {
        for (; c < changes.size() && changes[c].frame <= pos; ++c) in.control(changes[c].symbol) = changes[c].value;
        int64_t n = std::min<int64_t>(sizer(), frames - pos);
        if (c < changes.size()) n = std::min(n, changes[c].frame - pos);
        std::vector<HostEvent> block;
        for (; e < events.size() && events[e].frame < pos + n; ++e) {
            HostEvent h = events[e].event;
            h.frame = static_cast<uint32_t>(events[e].frame - pos);
            block.push_back(h);
        }
        const float* o = in.run(static_cast<uint32_t>(n), block);
        out.insert(out.end(), o, o + n);
        pos += n;
    }
    return out;
}

// korvane-render's samples for the arguments and events file text.
inline std::vector<int16_t> renderReference(const std::string& args, const std::string& events, int64_t samples) {
    korvane::testing::TempDir tmp;
    const std::string ev = tmp.path("events.txt"), wav = tmp.path("out.wav");
    korvane::testing::writeText(ev, events);
    const std::string cmd = std::string(KORVANE_RENDER) + " " + args + " --events " + ev + " --samples " +
                            std::to_string(samples) + " --out " + wav;
    const int status = std::system(cmd.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("korvane-render failed: " + cmd);
    const korvane::testing::Bytes b = korvane::testing::readAll(wav);
    // The recording layout: "data" at 38 with its length at 42, the samples from 46.
    const uint32_t n = b[42] | b[43] << 8 | b[44] << 16 | static_cast<uint32_t>(b[45]) << 24;
    std::vector<int16_t> s;
    for (uint32_t i = 0; i < n / 2 && s.size() < static_cast<size_t>(samples); ++i)
        s.push_back(static_cast<int16_t>(b[46 + 2 * i] | b[47 + 2 * i] << 8));
    return s;
}

// The plugin's floats as the engine's 16-bit samples; a float that is not one exactly stays apart.
inline std::vector<int32_t> asSamples(const std::vector<float>& f) {
    std::vector<int32_t> s;
    s.reserve(f.size());
    for (float v : f) {
        const float x = v * 32768.0f;
        s.push_back(x == static_cast<float>(static_cast<int32_t>(x)) ? static_cast<int32_t>(x) : INT32_MIN);
    }
    return s;
}

inline std::vector<int32_t> widened(const std::vector<int16_t>& s) { return {s.begin(), s.end()}; }

// Index of the first difference, or -1.
template <class A, class B>
int64_t firstDifference(const A& a, const B& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return static_cast<int64_t>(i);
    return a.size() == b.size() ? -1 : static_cast<int64_t>(n);
}

}  // namespace korvane::test
