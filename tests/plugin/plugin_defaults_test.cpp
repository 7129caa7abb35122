// What a DAW user gets from a fresh instance with the default ports: silence until a note, a
// note in tune, an output that stays within full scale.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>

#include "midi/Tuning.h"
#include "tests/plugin/DirectPlugin.h"
#include "tests/plugin/PluginRig.h"

using namespace korvane;
using namespace korvane::test;

namespace {

bool silent(const std::vector<float>& s, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i)
        if (s[i] != 0.0f) return false;
    return true;
}

TEST(PluginDefaultsTest, AFreshOrResetInstanceIsSilentUntilTheFirstNote) {
    for (double rate : {44100.0, 48000.0}) {
        SCOPED_TRACE(rate);
        Lv2Instance in(rate);
        ASSERT_TRUE(in.ok());
        // The host's transport rolling changes nothing: the sequencer is not playing.
        TimedEvent rolling{0, {}};
        rolling.event.kind = HostEvent::kPosition;
        const auto first = runPlugin(in, 88200, {rolling, note(60000, 0x90, 69, 100)}, randomBlocks(1, 1000));
        EXPECT_TRUE(silent(first, 0, 60000));
        EXPECT_FALSE(silent(first, 60000, 88200));
        // A reset while the note still sounds: silent again until the next one.
        in.activate();
        const auto again = runPlugin(in, 44100, {note(30000, 0x90, 64, 100)}, fixedBlocks(512));
        EXPECT_TRUE(silent(again, 0, 30000));
        EXPECT_FALSE(silent(again, 30000, 44100));
    }
}

TEST(PluginDefaultsTest, EqualTemperamentByDefaultAndTheProgramsTableOnRequest) {
    DirectPlugin p;
    p.run(64);
    const NoteTable& notes = p.plugin.instrument().notes;
    // MIDI note m is table index m + 12.
    EXPECT_EQ(notes.entry(69 + 12), 440.0L);
    EXPECT_EQ(notes.entry(57 + 12), 220.0L);
    EXPECT_EQ(notes.entry(81 + 12), 880.0L);
    for (int m = 0; m <= 127; ++m) {
        const double cents = 1200.0 * std::log2(static_cast<double>(notes.entry(m + 12)) / 440.0) - 100.0 * (m - 69);
        EXPECT_NEAR(cents, 0.0, 1e-9) << "MIDI " << m;
    }
    p.control("tuning") = 1;
    p.run(64);
    const NoteTable table;
    for (int i = NoteTable::kFirst; i <= NoteTable::kLast; ++i) EXPECT_EQ(notes.entry(i), table.entry(i)) << i;
    EXPECT_EQ(notes.entry(69 + 12), 220.0L);
    // And back.
    p.control("tuning") = 0;
    p.run(64);
    EXPECT_EQ(notes.entry(69 + 12), 440.0L);
}

// The keys a Scala tuning of these files gives, as the program's own reader makes them.
TunedKeys scalaKeys(const std::string& scl, const std::string& kbm) {
    Tuning t;
    EXPECT_EQ(t.loadScala(scl, kbm), "");
    return tuneKeys(t);
}

void expectKeys(const NoteTable& notes, const TunedKeys& keys) {
    for (int k = 0; k < TunedKeys::kKeys; ++k) {
        if (keys.hz[static_cast<size_t>(k)] >= 0) {
            EXPECT_EQ(notes.entry(k + 12), keys.hz[static_cast<size_t>(k)]) << k;
        }
    }
}

TEST(PluginDefaultsTest, ScalaFilesRetuneTheKeysAndBadOnesChangeNothing) {
    const std::string scales = std::string(KORVANE_SOURCE_DIR) + "/tests/midi/scales/";
    const std::string scl = scales + "19edo.scl", kbm = scales + "a432.kbm";
    DirectPlugin p;
    p.control("tuning") = 2;
    p.run(64);
    const NoteTable& notes = p.plugin.instrument().notes;
    EXPECT_EQ(notes.entry(69 + 12), 440.0L);  // no scale yet: equal temperament
    // A mapping alone waits for its scale.
    EXPECT_EQ(p.plugin.loadFile(FileKind::kMapping, kbm), "LOAD KEYBOARD MAP : A432.KBM (no scale loaded yet)");
    p.run(64);
    EXPECT_EQ(notes.entry(69 + 12), 440.0L);
    EXPECT_EQ(p.plugin.loadFile(FileKind::kScale, scl), "LOAD SCALE : 19EDO.SCL");
    p.run(64);
    const TunedKeys tuned = scalaKeys(scl, kbm);
    expectKeys(notes, tuned);
    EXPECT_EQ(notes.entry(69 + 12), 432.0L);

    // Files that give no scale: each says why and leaves the tuning as it was.
    korvane::testing::TempDir tmp;
    korvane::testing::writeText(tmp.path("bad.scl"), "! bad\nnot a count\n");
    ASSERT_EQ(::mkfifo(tmp.path("pipe.scl").c_str(), 0644), 0);
    ::mkdir(tmp.path("folder.kbm").c_str(), 0755);
    const std::pair<FileKind, std::string> bad[] = {{FileKind::kScale, tmp.path("bad.scl")},
                                                    {FileKind::kScale, tmp.path("pipe.scl")},
                                                    {FileKind::kScale, "/dev/zero"},
                                                    {FileKind::kMapping, tmp.path("folder.kbm")},
                                                    {FileKind::kMapping, tmp.path("missing.kbm")}};
    for (const auto& [kind, path] : bad) {
        const std::string line = p.plugin.loadFile(kind, path);
        EXPECT_EQ(line.rfind("cannot load ", 0), 0u) << line;
        EXPECT_NE(line.find(path), std::string::npos) << line;
        p.run(64);
        expectKeys(notes, tuned);
    }
    // The other tunings and back: the scale is kept.
    p.control("tuning") = 0;
    p.run(64);
    EXPECT_EQ(notes.entry(69 + 12), 440.0L);
    p.control("tuning") = 2;
    p.run(64);
    expectKeys(notes, tuned);

    // A session keeps the tuning without the files.
    const std::vector<uint8_t> bytes = p.plugin.saveState().encode();
    std::vector<int32_t> starts;
    for (const ControlPort& c : controlPorts()) starts.push_back(c.start);
    const auto state = PluginState::decode(bytes.data(), bytes.size(), starts, nullptr);
    ASSERT_TRUE(state);
    DirectPlugin reopened;
    reopened.control("tuning") = 2;
    reopened.plugin.restoreState(*state);
    reopened.run(64);
    expectKeys(reopened.plugin.instrument().notes, tuned);
}

TEST(PluginDefaultsTest, EveryChannelPlaysByDefaultAndOneWhenChosen) {
    // A note on channel 5, with the start-up square waves.
    auto peak = [](float channel) {
        DirectPlugin p;
        p.control("midi_channel") = channel;
        float most = 0;
        for (int i = 0; i < 40; ++i) {
            p.plugin.beginBlock(441);
            if (i == 2) {
                const uint8_t on[3] = {0x94, 69, 100};
                p.plugin.midi(0, on, 3);
            }
            p.plugin.endBlock();
            for (int j = 0; j < 441; ++j) most = std::max(most, std::abs(p.out[j]));
        }
        return most;
    };
    EXPECT_GT(peak(0), 0.1f);   // omni
    EXPECT_GT(peak(5), 0.1f);   // its own channel
    EXPECT_EQ(peak(1), 0.0f);   // another
    DirectPlugin p;
    p.run(64);
    EXPECT_EQ(p.plugin.instrument().midi.options().bendRange, 2);
}

TEST(PluginDefaultsTest, TheOutputNeverLeavesFullScaleAtAnyRate) {
    for (double rate : {44100.0, 48000.0, 96000.0, 22050.0}) {
        SCOPED_TRACE(rate);
        Lv2Instance in(rate);
        // Every sound control at its maximum, the loudest corner of the panel.
        const LilvPlugin* plugin = Lv2World::get().plugin();
        const uint32_t n = lilv_plugin_get_num_ports(plugin);
        std::vector<float> mins(n), maxs(n), defs(n);
        lilv_plugin_get_port_ranges_float(plugin, mins.data(), maxs.data(), defs.data());
        for (const ControlPort& c : controlPorts())
            if (c.kind == ControlPort::kKnob || c.kind == ControlPort::kSwitch || c.kind == ControlPort::kSelector)
                in.control(c.symbol) = static_cast<float>(c.max);
        std::vector<TimedEvent> notes;
        for (int k = 0; k < 40; ++k) notes.push_back(note(k * 2205, 0x90, static_cast<uint8_t>(24 + 2 * k), 127));
        const auto out = runPlugin(in, static_cast<int64_t>(rate), notes, fixedBlocks(256));
        float peak = 0;
        for (float v : out) peak = std::max(peak, std::abs(v));
        EXPECT_LE(peak, 1.0f);
        EXPECT_GT(peak, 0.5f);  // loud indeed
    }
}

}  // namespace
