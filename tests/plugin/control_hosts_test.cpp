// One scenario of a performance (notes, knobs, a switch, selectors, the sequencer playing)
// driven through the instrument's control by each of its hosts: korvane-render, the plugin in a
// host of our own, and the output stream over the manual device with the windows around it.
// All three give the same samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/Instrument.h"
#include "audio/ManualAudioDevice.h"
#include "audio/WaveOut.h"
#include "files/RecordFile.h"
#include "tests/audio/StreamFixture.h"
#include "tests/plugin/PluginRig.h"
#include "tests/plugin/TestPatch.h"
#include "tests/support/InstrumentRig.h"

using namespace korvane;
using namespace korvane::test;
using korvane::testing::TempDir;

namespace {

// Every action falls on a buffer start (korvane-render applies its events there). None falls on
// buffer 1: the stream fills buffers 0 and 1 of its ring at once when Play starts it.
struct Action {
    enum Kind { kMidi, kKnob, kSwitch, kSelect } kind;
    int buffer;
    int a = 0, b = 0, c = 0;
};

const Action kScenario[] = {
    // A key pressed and let go at once: the program's start-up voice released, as the plugin's
    // starts (see releasedStart).
    {Action::kMidi, 0, 0x90, 60, 100},
    {Action::kMidi, 0, 0x80, 60, 0},
    {Action::kKnob, 4, 19, 700},
    {Action::kMidi, 12, 0x90, 67, 100},
    {Action::kSwitch, 20, 2},
    {Action::kSelect, 20, 8, 4},
    {Action::kKnob, 20, 10, 20000},
    {Action::kMidi, 33, 0x80, 67, 0},
    {Action::kKnob, 40, 13, 4000},  // a sustain: its decay and release follow
    {Action::kKnob, 40, 17, 100},
    {Action::kMidi, 55, 0x90, 48, 90},
    {Action::kKnob, 60, 29, 4},
    {Action::kSelect, 70, 1, 0},
    {Action::kKnob, 80, 21, 64},
    {Action::kMidi, 90, 0x80, 48, 0},
    {Action::kKnob, 100, 41, 2000},
    {Action::kMidi, 110, 0x90, 72, 127},
};
constexpr int kBuffers = 300;
constexpr int64_t kFrames = int64_t{kBuffers} * kBufferSamples;

std::string eventsFile() {
    std::string s;
    char line[64];
    for (const Action& x : kScenario) {
        const int sample = x.buffer * kBufferSamples;
        switch (x.kind) {
            case Action::kMidi:
                std::snprintf(line, sizeof line, "%d %02X %02X %02X\n", sample, x.a, x.b, x.c);
                break;
            case Action::kKnob:
                std::snprintf(line, sizeof line, "%d knob %d %d\n", sample, x.a, x.b);
                break;
            case Action::kSwitch:
                std::snprintf(line, sizeof line, "%d switch %d\n", sample, x.a);
                break;
            case Action::kSelect:
                std::snprintf(line, sizeof line, "%d select %d %d\n", sample, x.a, x.b);
                break;
        }
        s += line;
    }
    return s;
}

const char* portSymbol(ControlPort::Kind kind, int number) {
    for (const ControlPort& p : controlPorts())
        if (p.kind == kind && p.number == number) return p.symbol;
    return "";
}

// The plugin: notes at their frames, knobs, switches and selectors as port changes.
std::vector<int32_t> pluginSamples(const TestPatch& patch, const BlockSizer& sizer) {
    Lv2Instance in;
    EXPECT_TRUE(in.ok());
    for (auto& [symbol, value] : patch.ports()) in.control(symbol) = value;
    in.control("seq_mode") = 0.0f;
    in.control("follow_host") = 0.0f;
    in.control("tuning") = 1.0f;  // the program's own table
    in.control("midi_channel") = 1.0f;
    in.control("seq_play") = 1.0f;
    bool on[24] = {};
    for (int n : patch.switchesOn) on[n] = true;
    std::vector<TimedEvent> notes;
    std::vector<PortChange> changes;
    for (const Action& x : kScenario) {
        const int64_t frame = int64_t{x.buffer} * kBufferSamples;
        switch (x.kind) {
            case Action::kMidi:
                notes.push_back(note(frame, static_cast<uint8_t>(x.a), static_cast<uint8_t>(x.b),
                                     static_cast<uint8_t>(x.c)));
                break;
            case Action::kKnob:
                changes.push_back({frame, portSymbol(ControlPort::kKnob, x.a), static_cast<float>(x.b)});
                break;
            case Action::kSwitch:
                on[x.a] = !on[x.a];
                changes.push_back({frame, portSymbol(ControlPort::kSwitch, x.a), on[x.a] ? 1.0f : 0.0f});
                break;
            case Action::kSelect:
                changes.push_back({frame, portSymbol(ControlPort::kSelector, x.a), static_cast<float>(x.b)});
                break;
        }
    }
    return asSamples(runPlugin(in, kFrames, notes, sizer, changes));
}

class NoDialog final : public FileDialog {
public:
    std::optional<std::string> run(const DialogSetup&) override { return std::nullopt; }
};

void act(InstrumentControl& control, const Action& x) {
    switch (x.kind) {
        case Action::kMidi:
            control.midiEvent(static_cast<uint8_t>(x.a), static_cast<uint8_t>(x.b), static_cast<uint8_t>(x.c));
            break;
        case Action::kKnob:
            control.setKnob(static_cast<Knob>(x.a), x.b);
            break;
        case Action::kSwitch: {
            const auto s = static_cast<SoundSwitch>(x.a);
            control.setSwitch(s, !control.switchOn(s));
            break;
        }
        case Action::kSelect:
            control.select(static_cast<Selector>(x.a), x.b);
            break;
    }
}

// The stream over the manual device, the windows around the instrument, the actions from this
// (the user-interface) thread: each is made just before the service thread renders its buffer.
std::vector<int32_t> streamSamples(const std::string& patchFile) {
    NoDialog dialog;
    test::KeptOutput<WaveOut, ManualAudioDevice> output;
    Instrument k(output.factory(), dialog);
    ManualAudioDevice* device = output.device;
    WaveOut* stream = output.stream;
    constexpr int kRing = 2;
    stream->setNumBuffers(kRing);
    InstrumentControl& control = k.control;
    uint8_t bytes[PatchRecord::kSize];
    control.loadPatch(bytes, readRecordFile(patchFile, bytes, sizeof bytes));
    auto actions = [&](int buffer) {
        for (const Action& x : kScenario)
            if (x.buffer == buffer) act(control, x);
    };
    // Before Play, whose start fills the ring's first buffers at once.
    actions(0);
    control.play();
    std::vector<int32_t> out;
    for (int b = kRing; b < kBuffers + kRing; ++b) {
        // Buffers 0 .. b-1 are rendered: what is done now reaches buffer b.
        if (!waitFor([&] { return stream->buffersFilled() >= static_cast<uint64_t>(b); })) {
            ADD_FAILURE() << "the service thread did not refill";
            break;
        }
        EXPECT_EQ(stream->buffersFilled(), static_cast<uint64_t>(b));
        actions(b);
        const std::vector<int16_t> played = device->play(kBufferSamples);
        out.insert(out.end(), played.begin(), played.end());
        control.poll();
    }
    control.stop();
    return out;
}

TEST(ControlHosts, OneScenarioSoundsTheSameInTheRendererThePluginAndTheStream) {
    TempDir tmp;
    const TestPatch patch;
    const std::string patchFile = tmp.path("test.kvp");
    patch.writeFile(patchFile);

    const std::vector<int32_t> rendered = widened(renderReference("--patch " + patchFile, eventsFile(), kFrames));
    ASSERT_EQ(rendered.size(), static_cast<size_t>(kFrames));
    // The notes and the sequence sound: the comparison is not one of silences.
    ASSERT_GT(std::count_if(rendered.begin(), rendered.end(), [](int32_t v) { return std::abs(v) > 1000; }), 3000);

    for (const BlockSizer& sizer : {fixedBlocks(441), randomBlocks(7, 1000)})
        EXPECT_EQ(firstDifference(pluginSamples(patch, sizer), rendered), -1) << "plugin";
    EXPECT_EQ(firstDifference(streamSamples(patchFile), rendered), -1) << "stream";
}

}  // namespace
