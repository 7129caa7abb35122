// The plugin in a host of our own: what it plays equals korvane-render for the same events,
// however the host cuts its blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "tests/plugin/PluginRig.h"
#include "tests/plugin/TestPatch.h"

using namespace korvane::test;
using korvane::testing::TempDir;

namespace {

// Plays one patch and one set of events through the plugin and through the offline renderer, and
// asks for identical samples. The renderer reads the patch from a file and the events as text; the
// plugin gets the patch on its control ports and the events through runPlugin, which spreads them
// over blocks of the chosen sizes. The last two tests compare plugin runs with each other instead.
// The 132300 frames are 300 steps of 441, so the last note event, at step 260, is well inside.
constexpr int64_t kFrames = 3 * 44100;

// Notes on channel 1 at multiples of 441 (where korvane-render applies its events), with
// messages the plugin must ignore among them: other channels, a controller. The first is at
// frame 0: the plugin is silent before its first note, where the program plays its start-up
// pitch from the moment its stream starts; from a note on, the two are the same.
const std::vector<TimedEvent> kNotes = {
    note(0, 0x90, 60, 100),   note(441 * 20, 0x90, 67, 90), note(441 * 40, 0x80, 67, 0),
    note(441 * 41, 0x91, 72, 100), note(441 * 50, 0xB0, 7, 20), note(441 * 60, 0x80, 60, 0),
    note(441 * 100, 0x90, 48, 1), note(441 * 150, 0x90, 55, 0), note(441 * 200, 0x90, 79, 127),
    note(441 * 260, 0x80, 79, 64),
};

class PluginRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        patchFile = tmp.path("test.kvp");
        patch.writeFile(patchFile);
    }
    // A fresh instance with the test patch on its ports.
    std::unique_ptr<Lv2Instance> instance(bool external) {
        auto in = std::make_unique<Lv2Instance>();
        EXPECT_TRUE(in->ok());
        for (auto& [symbol, value] : patch.ports()) in->control(symbol) = value;
        in->control("seq_mode") = external ? 1.0f : 0.0f;
        in->control("follow_host") = 0.0f;
        in->control("tuning") = 1.0f;  // the renderer's table and channel
        in->control("midi_channel") = 1.0f;
        in->control("seq_play") = external ? 0.0f : 1.0f;
        return in;
    }
    TempDir tmp;
    TestPatch patch;
    std::string patchFile;
};

TEST_F(PluginRenderTest, NotesEqualTheOfflineRendererForEveryWayOfCuttingBlocks) {
    const auto reference = widened(renderReference("--external --patch " + patchFile, eventsText(kNotes), kFrames));
    ASSERT_EQ(reference.size(), static_cast<size_t>(kFrames));
    // The patch and the notes sound: the comparison is not one of silences.
    ASSERT_GT(std::count_if(reference.begin(), reference.end(), [](int32_t v) { return std::abs(v) > 1000; }), 10000);
    struct Case {
        const char* name;
        BlockSizer sizer;
    };
    const Case cases[] = {{"1", fixedBlocks(1)},     {"7", fixedBlocks(7)},       {"64", fixedBlocks(64)},
                          {"441", fixedBlocks(441)}, {"512", fixedBlocks(512)},   {"4096", fixedBlocks(4096)},
                          {"random", randomBlocks(1)}, {"random small", randomBlocks(2, 100)},
                          // Longer than the plugin takes at once: cut into pieces inside run().
                          {"8192", fixedBlocks(8192)}, {"random long", randomBlocks(3, 8192)}};
    // Each case gets a new instance, so no sounding voice or delay tail from the last case reaches
    // the next comparison.
    for (const Case& c : cases) {
        auto in = instance(true);
        const auto out = asSamples(runPlugin(*in, kFrames, kNotes, c.sizer));
        EXPECT_EQ(firstDifference(out, reference), -1) << "blocks of " << c.name;
    }
}

// More notes in one block than the engine's queue holds, each applied at once on the run thread:
// 1060 note-ons and 1059 note-offs at one frame leave the note held, as in the renderer.
TEST_F(PluginRenderTest, AFloodOfNotesInOneBlockIsPlayedWholeAsTheRendererPlaysIt) {
    std::vector<TimedEvent> flood;
    for (int i = 0; i < 1060; ++i) flood.push_back(note(0, 0x90, 60, 100));
    for (int i = 0; i < 1059; ++i) flood.push_back(note(0, 0x80, 60, 0));
    const int64_t frames = 44100;
    const auto reference = widened(renderReference("--external --patch " + patchFile, eventsText(flood), frames));
    ASSERT_EQ(reference.size(), static_cast<size_t>(frames));
    EXPECT_GT(std::abs(*std::max_element(reference.end() - 4410, reference.end())), 1000) << "the note is held";
    auto in = instance(true);
    EXPECT_EQ(firstDifference(asSamples(runPlugin(*in, frames, flood, fixedBlocks(882))), reference), -1);
}

TEST_F(PluginRenderTest, PortChangesAtBlockStartsEqualTheRenderersKnobSwitchAndSelectorEvents) {
    // The frames are multiples of 441, as the renderer needs: 22050 is 50 * 441. Each line here
    // has its partner at the same place in the list of port changes below, so the two must be
    // edited together. The switch line carries no value while the port is given 0, so they agree
    // only if the event leaves the switch off.
    const std::string events = eventsText(kNotes) +
                               "22050 knob 19 900\n"
                               "44100 knob 20 100\n"
                               "44100 switch 2\n"
                               "66150 select 8 5\n"
                               "66150 knob 10 30000\n"
                               "88200 knob 29 4\n"
                               "88200 knob 13 5000\n"
                               "110250 select 1 0\n";
    const auto reference = widened(renderReference("--external --patch " + patchFile, events, kFrames));
    const std::vector<PortChange> changes = {
        {22050, "cutoff", 900},           {44100, "resonance", 100},  {44100, "osc_sync", 0},
        {66150, "ring_mod_source", 5},    {66150, "ring_mod", 30000}, {88200, "osc1_wave", 4},
        {88200, "vol_sustain", 5000},     {110250, "osc1_fm_source", 0}};
    // A control port holds one value for a whole run(), so each change has to fall on a block
    // start even when the other cuts are random.
    for (uint32_t seed : {3u, 4u}) {
        auto in = instance(true);
        const auto out = asSamples(runPlugin(*in, kFrames, kNotes, randomBlocks(seed), changes));
        EXPECT_EQ(firstDifference(out, reference), -1) << "seed " << seed;
    }
}

TEST_F(PluginRenderTest, SequencerWithoutTheHostEqualsTheRenderersSequencer) {
    const int64_t frames = 6 * 44100;
    const std::vector<TimedEvent> released = releasedStart();
    const auto reference = widened(renderReference("--patch " + patchFile, eventsText(released), frames));
    for (const BlockSizer& sizer : {fixedBlocks(441), randomBlocks(5), fixedBlocks(33), fixedBlocks(4096)}) {
        auto in = instance(false);
        const auto out = asSamples(runPlugin(*in, frames, released, sizer));
        EXPECT_EQ(firstDifference(out, reference), -1);
        // Silent until the first step, a step's length (120 bpm) after Play.
        const auto sound = std::find_if(out.begin(), out.end(), [](int32_t v) { return v != 0; });
        EXPECT_GE(sound - out.begin(), 5511);
        EXPECT_LT(sound - out.begin(), 5600);
    }
    // Without the key too, digital silence until the first step.
    const auto out = asSamples(runPlugin(*instance(false), frames, {}, fixedBlocks(441)));
    EXPECT_GE(std::find_if(out.begin(), out.end(), [](int32_t v) { return v != 0; }) - out.begin(), 5511);
}

TEST_F(PluginRenderTest, ANoteStartsAtTheFrameItCarries) {
    // The start-up patch with square waves, its first note over at once: silence until the
    // next note, whose first sample sounds.
    auto silentThenNote = [](std::vector<TimedEvent> notes, const BlockSizer& sizer) {
        Lv2Instance in;
        in.control("seq_mode") = 1.0f;
        in.control("osc1_wave") = 0.0f;
        in.control("osc2_wave") = 0.0f;
        // The opening note goes in after the caller's, so the list is not in frame order; the
        // events are placed by their frames, not by their positions.
        notes.push_back(note(0, 0x90, 60, 100));
        notes.push_back(note(1, 0x80, 60, 0));
        return runPlugin(in, 20000, notes, sizer);
    };
    const auto silent = silentThenNote({}, fixedBlocks(4096));
    // With blocks of 4096 these frames lie inside the first block, one frame into the second (4097
    // - 4096), and 57 frames into the fourth (12345 - 12288).
    for (int64_t frame : {1000, 4097, 12345}) {
        const auto a = silentThenNote({note(frame, 0x90, 69, 100)}, fixedBlocks(4096));
        // firstDifference gives the index of the first unequal sample, so this fails if the note
        // sounds a frame early or late.
        EXPECT_EQ(firstDifference(a, silent), frame);
        EXPECT_EQ(silent[frame - 1], 0.0f);
        // And the same samples when the host cuts its blocks elsewhere.
        EXPECT_EQ(firstDifference(silentThenNote({note(frame, 0x90, 69, 100)}, randomBlocks(9, 300)), a), -1);
    }
}

TEST_F(PluginRenderTest, BadPortValuesAreHeldToTheRangeOrIgnored) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* symbol;
        float bad;
        float meant;  // what the control takes
    };
    // Finite values are rounded and then held to the control's range: 5000 gives 999, 300.4 gives
    // 300, and 2.5 gives 2, not 3. A NaN is ignored, so the value meant there must be the one
    // instance() left on the control; a change to the test patch's glide or vol_sustain has to be
    // made here too.
    const Case cases[] = {
        {"cutoff", 5000.0f, 999.0f},   {"cutoff", -inf, 1.0f},          {"resonance", 300.4f, 300.0f},
        {"osc1_wave", 7.0f, 4.0f},     {"osc1_fm_source", 12.0f, 11.0f}, {"ring_mod_source", -3.0f, 0.0f},
        {"osc_sync", 0.7f, 1.0f},      {"glide", nan, 300.0f},          {"seq_tempo", 1e9f, 280.0f},
        {"vol_sustain", nan, 20000.0f}, {"delay_time", 2.5f, 2.0f},
    };
    for (const Case& c : cases) {
        auto bad = instance(false);
        auto good = instance(false);
        // The change comes at frame 13230, after the sequencer has started, so it acts on a
        // running engine. Both runs use the same block sizes and differ only in this one value.
        const std::vector<PortChange> badChange = {{441 * 30, c.symbol, c.bad}};
        const std::vector<PortChange> goodChange = {{441 * 30, c.symbol, c.meant}};
        const auto a = runPlugin(*bad, 44100, kNotes, fixedBlocks(256), badChange);
        const auto b = runPlugin(*good, 44100, kNotes, fixedBlocks(256), goodChange);
        EXPECT_EQ(firstDifference(a, b), -1) << c.symbol << " = " << c.bad;
    }
}

}  // namespace
