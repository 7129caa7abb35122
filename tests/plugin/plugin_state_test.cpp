// Files loaded through the plugin's file properties, and the session state: a reopened session
// plays as the saved one did; bad files and bad states change nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "files/SeqRecord.h"
#include "tests/SpecialFiles.h"
#include "tests/plugin/PluginRig.h"
#include "tests/plugin/TestPatch.h"

using namespace korvane;
using namespace korvane::test;
using korvane::testing::TempDir;

namespace {

// Sends patch, sequence and state files to the plugin as load events, and saves and restores its
// state through the host's interface. What was loaded is judged by ear, so to speak: the output is
// compared with the offline renderer, with a second instance, or with one left at its defaults.
// Failures must leave the default sound untouched and put one line in the log. A load is read by
// the worker after the block that carries it and takes effect in a later block, so the tests run
// at least one more block before they rely on it.
const std::string kLoadPatch = "urn:korvane:lv2:instrument#loadPatch";
const std::string kLoadSeq = "urn:korvane:lv2:instrument#loadSequence";
const std::string kLoadState = "urn:korvane:lv2:instrument#loadState";

// Makes a load event for runPlugin; the property URI says which kind of file the path names.
TimedEvent load(int64_t frame, const std::string& property, const std::string& path) {
    TimedEvent t{frame, {}};
    t.event.kind = HostEvent::kLoad;
    t.event.property = property;
    t.event.path = path;
    return t;
}

// A sequence of its own: a rising line at tempo 133, a gate of a quarter.
void writeSequence(const std::string& path) {
    SeqRecord r;
    r.Version = 3;
    for (int p = 0; p < kPhrases; ++p) {
        for (int s = 0; s < kSteps; ++s) {
            // The notes stay within 1 to 37 and wrap once inside the 12 steps used below: step 7
            // gives 1 + 35 = 36, step 8 gives 1 + 40 % 37 = 4.
            r.SeqNote[p][s] = 1 + (s * 5) % 37;
            r.SeqSpare1[p][s] = 1;
            r.SeqSpare2[p][s] = 25;
            r.SeqOctave[p][s] = 2 + s % 3;
            // Steps 3, 7 and 11 of the 12 are left unplayed.
            r.SeqPlay[p][s] = s % 4 != 3;
        }
        r.PhraseSteps[p] = 12;
        r.PhraseGate[p] = 8192;
        r.PhraseForward[p] = 1;
    }
    r.SeqTempo = 133;
    const SeqRecord::Bytes b = r.bytes();
    korvane::testing::writeAll(path, {b.begin(), b.end()});
}

const std::vector<TimedEvent> kNotes = {note(441 * 10, 0x90, 60, 100), note(441 * 60, 0x80, 60, 0),
                                        note(441 * 90, 0x90, 72, 100), note(441 * 130, 0x80, 72, 0)};

class PluginStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        patch.writeFile(patchFile);
        writeSequence(seqFile);
    }
    static void playing(Lv2Instance& in) {
        in.control("follow_host") = 0.0f;
        in.control("tuning") = 1.0f;
        in.control("seq_play") = 1.0f;
    }
    TempDir tmp;
    TestPatch patch;
    const std::string patchFile = tmp.path("test.kvp");
    const std::string seqFile = tmp.path("song.kvs");
};

TEST_F(PluginStateTest, LoadedFilesPlayAsTheRendererPlaysThem) {
    // Read by the worker after the block that asked (here one of no frames), applied at the
    // start of the next.
    Lv2Instance in;
    playing(in);
    std::vector<HostEvent> loads(2);
    loads[0].kind = loads[1].kind = HostEvent::kLoad;
    loads[0].property = kLoadPatch;
    loads[0].path = patchFile;
    loads[1].property = kLoadSeq;
    loads[1].path = seqFile;
    in.run(0, loads);
    const auto out = asSamples(runPlugin(in, 4 * 44100, releasedStart(), randomBlocks(8)));
    const auto ref = widened(
        renderReference("--patch " + patchFile + " --seq " + seqFile, eventsText(releasedStart()), 4 * 44100));
    EXPECT_EQ(firstDifference(out, ref), -1);
    ASSERT_EQ(in.log().size(), 2u);
    EXPECT_EQ(in.log()[0], "Korvane: LOAD PATCH : TEST.KVP\n");
    EXPECT_EQ(in.log()[1], "Korvane: LOAD SEQ : SONG.KVS\n");
    // The notify port names the files loaded, once each.
    using Note = std::pair<std::string, std::string>;
    EXPECT_EQ(in.notifications(), (std::vector<Note>{{kLoadPatch, patchFile}, {kLoadSeq, seqFile}}));
}

TEST_F(PluginStateTest, AFileThatGivesNothingChangesNothingAndTheLogSaysWhy) {
    korvane::testing::writeAll(tmp.path("empty.kvp"), {});
    ::mkdir(tmp.path("folder.kvs").c_str(), 0755);
    // A FIFO nobody writes to: an ordinary open would wait for a writer for ever.
    ASSERT_EQ(::mkfifo(tmp.path("pipe.kvp").c_str(), 0644), 0);
    struct Case {
        std::string property, path, why;
    };
    std::vector<Case> cases = {{kLoadPatch, tmp.path("missing.kvp"), "No such file or directory"},
                               {kLoadPatch, tmp.path("empty.kvp"), "the file is empty"},
                               {kLoadSeq, tmp.path("folder.kvs"), "it is a folder"},
                               {kLoadPatch, tmp.path("pipe.kvp"), "it is a FIFO"},
                               {kLoadState, "/dev/zero", "it is a device"},
                               {kLoadSeq, "/dev/null", "it is a device"},
                               {kLoadState, tmp.path("missing.kvb"), "No such file or directory"},
                               // A regular file whose read fails: this process's memory at 0.
                               {kLoadPatch, "/proc/self/mem", "Input/output error"}};
    // A device node, a socket, links to nothing and to a FIFO: refused at once as well.
    for (const auto& special : korvane::testing::makeSpecialFiles(tmp.dir))
        cases.push_back({kLoadState, special.path, special.toldOnRead});
    Lv2Instance plain;
    playing(plain);
    const auto expected = runPlugin(plain, 44100, kNotes, fixedBlocks(512));
    for (const Case& c : cases) {
        Lv2Instance in;
        playing(in);
        const auto out = runPlugin(in, 44100, [&] {
            auto e = kNotes;
            e.push_back(load(100, c.property, c.path));
            return e;
        }(), fixedBlocks(512));
        EXPECT_EQ(firstDifference(out, expected), -1) << c.path;
        EXPECT_TRUE(in.notifications().empty());  // nothing loaded, nothing announced
        ASSERT_EQ(in.log().size(), 1u);
        EXPECT_NE(in.log()[0].find(c.path), std::string::npos) << in.log()[0];
        EXPECT_NE(in.log()[0].find(c.why), std::string::npos) << in.log()[0];
    }
}

TEST_F(PluginStateTest, ASavedSessionReopensWithItsSoundAndSequence) {
    // The patch comes from a file, so the ports still show the start-up values: the state
    // must carry it, and the ports restored unchanged must not undo it.
    Lv2Instance a;
    playing(a);
    a.control("cutoff") = 700;  // a port the patch then overrides
    // In blocks of 441 the sequence is asked for in the first block and the patch in the second.
    runPlugin(a, 44100, {load(0, kLoadSeq, seqFile), load(441, kLoadPatch, patchFile)}, fixedBlocks(441));
    a.control("delay_damping") = 12000;  // and one set after it
    // The plugin sees a port's new value only when it runs, so without this block the save could
    // miss the damping just set.
    a.run(64);
    LilvState* saved = a.saveState();
    ASSERT_NE(saved, nullptr);

    // The same instance from a fresh start, and a new one restored from the state.
    a.activate();
    const auto again = runPlugin(a, 5 * 44100, kNotes, randomBlocks(11));
    Lv2Instance b;
    b.restoreState(saved);
    // Play and follow_host are not set on b, so they too must come back from the saved state. The
    // seed differs from the run above because the block cuts must not matter.
    const auto reopened = runPlugin(b, 5 * 44100, kNotes, randomBlocks(12));
    lilv_state_free(saved);
    EXPECT_EQ(firstDifference(reopened, again), -1);

    Lv2Instance fresh;
    playing(fresh);
    // Guards against a match that proves nothing: had both runs above played the start-up sound,
    // they would be equal as well. The seed is the same, so only the settings differ.
    EXPECT_NE(firstDifference(runPlugin(fresh, 5 * 44100, kNotes, randomBlocks(12)), reopened), -1);
}

TEST_F(PluginStateTest, AStateFromANewerOrDamagedVersionIsRefusedWhole) {
    Lv2Instance a;
    playing(a);
    runPlugin(a, 882, {load(0, kLoadSeq, seqFile), load(0, kLoadPatch, patchFile)}, fixedBlocks(441));
    // The plugin's own bytes, taken through the state interface.
    const auto* iface = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(a.lilv(), LV2_STATE__interface));
    struct Stored {
        std::vector<uint8_t> bytes;
        std::string type;
        UridMap* map;
    } stored{{}, {}, &a.uris()};
    iface->save(
        lilv_instance_get_handle(a.lilv()),
        [](LV2_State_Handle h, uint32_t, const void* v, size_t size, uint32_t type, uint32_t) {
            auto* s = static_cast<Stored*>(h);
            s->bytes.assign(static_cast<const uint8_t*>(v), static_cast<const uint8_t*>(v) + size);
            s->type = s->map->unmap(type);
            return LV2_STATE_SUCCESS;
        },
        &stored, 0, nullptr);
    ASSERT_GT(stored.bytes.size(), 5328u);

    auto newer = stored.bytes;
    newer[4] = 3;
    // One bit of the patch, of the sequence, of the ports: size, magic and version intact.
    auto flippedPatch = stored.bytes, flippedSeq = stored.bytes, flippedPort = stored.bytes;
    flippedPatch[12 + 40] ^= 0x10;
    flippedSeq[12 + 260 + 1000] ^= 0x01;
    flippedPort[stored.bytes.size() - 8] ^= 0x80;
    auto truncated = stored.bytes;
    truncated.resize(truncated.size() - 4);
    auto badPhrase = stored.bytes;
    badPhrase[12 + 5328] = 99;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string type;
        const char* why;
    };
    const Case cases[] = {{"newer", newer, stored.type, "newer version"},
                          {"truncated", truncated, stored.type, "damaged"},
                          {"bad phrase", badPhrase, stored.type, "damaged"},
                          {"flipped patch", flippedPatch, stored.type, "checksum"},
                          {"flipped sequence", flippedSeq, stored.type, "checksum"},
                          {"flipped port", flippedPort, stored.type, "checksum"},
                          {"garbage", std::vector<uint8_t>(100, 0x5A), stored.type, "not a Korvane state"},
                          {"wrong type", stored.bytes, LV2_ATOM__String, "damaged"}};
    Lv2Instance plain;
    playing(plain);
    const auto defaults = runPlugin(plain, 2 * 44100, kNotes, fixedBlocks(300));
    for (const Case& c : cases) {
        Lv2Instance in;
        playing(in);
        EXPECT_NE(in.restoreRaw(c.bytes, c.type.c_str()), LV2_STATE_SUCCESS) << c.what;
        EXPECT_EQ(firstDifference(runPlugin(in, 2 * 44100, kNotes, fixedBlocks(300)), defaults), -1) << c.what;
        ASSERT_EQ(in.log().size(), 1u) << c.what;
        EXPECT_NE(in.log()[0].find(c.why), std::string::npos) << in.log()[0];
        // Port values the host restores still apply: the line claims no defaults.
        EXPECT_EQ(in.log()[0].find("default"), std::string::npos) << in.log()[0];
    }
    // A state saved before the checksum and the Tuning and playing ports (version 1) is still
    // taken, those ports at their starts.
    size_t oldPorts = 0;
    while (std::string(controlPorts()[oldPorts].symbol) != "tuning") ++oldPorts;
    std::vector<uint8_t> v1(stored.bytes.begin(), stored.bytes.begin() + 12 + 260 + 5068 + 4 + 4 * oldPorts);
    v1[4] = 1;
    v1[8] = static_cast<uint8_t>(oldPorts);
    Lv2Instance old;
    playing(old);
    EXPECT_EQ(old.restoreRaw(v1, stored.type.c_str()), LV2_STATE_SUCCESS);
    EXPECT_TRUE(old.log().empty());
    // The good bytes are taken.
    Lv2Instance good;
    playing(good);
    EXPECT_EQ(good.restoreRaw(stored.bytes, stored.type.c_str()), LV2_STATE_SUCCESS);
    EXPECT_NE(firstDifference(runPlugin(good, 2 * 44100, kNotes, fixedBlocks(300)), defaults), -1);
}

}  // namespace
