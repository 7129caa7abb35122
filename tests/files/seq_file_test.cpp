// The sequence file: its byte layout, load and save, and what a bad file does.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <vector>

#include "forms/SeqFile.h"
#include "sequencer/StepTiming.h"
#include "tests/TestFiles.h"
#include "tests/files/ScriptedDialog.h"
#include "tests/sequencer/SeqRig.h"

using namespace korvane;
using korvane::test::SeqRig;

namespace {

using Bytes = std::vector<uint8_t>;

using korvane::testing::ScriptedDialog;

// Adds the file dialogs and a temporary folder to SeqRig. The file member is built from the
// members declared above it and from the base's store and window, so it has to come after them.
// Its callback holds this, so a rig must stay where it was made.
struct FileRig : SeqRig {
    std::vector<std::string> messages;
    SharedDialogs dialogs{"/start"};
    ScriptedDialog dialog;
    SeqFile file{dialogs, store, window, dialog, [this](const std::string& m) { messages.push_back(m); }};
    std::string dir;

    FileRig() {
        // mkdtemp writes the chosen name into its argument, so this has to be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/korvane-seq-XXXXXX";
        dir = ::mkdtemp(tmpl);
    }
    ~FileRig() { std::filesystem::remove_all(dir); }

    std::string path(const std::string& name) const { return dir + "/" + name; }
    bool save(const std::string& p) {
        dialog.next = p;
        // A cancelled save and a failed one both give false here.
        return file.SaveSeq() == SaveResult::kSaved;
    }
    bool load(const std::string& p) {
        dialog.next = p;
        // LoadSeq gives no value when cancelled; value_or turns that into 0, so a cancel and a
        // load that read nothing both give false.
        return file.LoadSeq().value_or(0) > 0;
    }
    // The store as a file would hold it.
    Bytes captured() {
        // This refreshes CurSeq from the store, so calling captured() changes the image. Tests
        // about what the image held before a load must read CurSeq directly.
        file.GetCurSeq();
        const SeqRecord::Bytes b = file.CurSeq.bytes();
        return Bytes(b.begin(), b.end());
    }
};

using korvane::testing::readAll;
using korvane::testing::writeAll;

// Little-endian. The value is made unsigned before shifting, so negatives come out as two's
// complement: -2 gives FE FF FF FF.
void put32(Bytes& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

int32_t get32(const Bytes& b, size_t at) {
    uint32_t u = 0;
    // Each byte is widened to 32 unsigned bits first; as a plain int, a top byte of 0x80 or more
    // would be shifted into the sign.
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(b[at + i]) << (8 * i);
    return static_cast<int32_t>(u);
}

}  // namespace

TEST(SeqFile, SaveAndLoadAskWithTheirOwnDialogTexts) {
    FileRig rig;
    // With no answer set, the scripted dialog acts as if the user cancelled, yet still records how
    // it was set up.
    rig.dialog.next.reset();
    EXPECT_EQ(rig.file.SaveSeq(), SaveResult::kCancelled);
    EXPECT_EQ(rig.file.LoadSeq(), std::nullopt);
    ASSERT_EQ(rig.dialog.seen.size(), 2u);
    const DialogSetup& save = rig.dialog.seen[0];
    EXPECT_EQ(save.title, "Korvane - save sequencer data");
    EXPECT_EQ(save.defaultExt, "KVS");
    EXPECT_EQ(save.filter, "Korvane Sequence file  (*.kvs)|*.kvs|All files (*.*)|*.*");
    const DialogSetup& load = rig.dialog.seen[1];
    EXPECT_EQ(load.title, "Korvane - load sequencer data");
    EXPECT_EQ(load.defaultExt, "KVS");
    EXPECT_EQ(load.filter, "Korvane Sequencer data  (*.kvs)|*.kvs|All files (*.*)|*.*");
    EXPECT_TRUE(rig.messages.empty());
    // A cancelled save has still captured the sequence.
    EXPECT_EQ(rig.file.CurSeq.Version, 3);
}

TEST(SeqFile, TheStartUpSequenceIsSavedAsTheDocumentedBytes) {
    // The layout is 8 bytes of header, four int tables of 1024 bytes from 8, three byte tables of
    // 256 from 4104, two int rows of 64 from 4872, the tempo at 5000 and four flag rows of 16 from
    // 5004, which ends at 5068.
    Bytes expected(5068, 0);
    put32(expected, 0, 3);
    // 256 is 16 phrases of 16 steps, stored phrase by phrase.
    for (int i = 0; i < 256; ++i) {
        put32(expected, 8 + 4 * i, 13);
        put32(expected, 1032 + 4 * i, 1);
        put32(expected, 2056 + 4 * i, 25);
        put32(expected, 3080 + 4 * i, 3);
        expected[4104 + i] = 1;
    }
    // The values held once per phrase: 16 steps, gate 16384 and the forward flag. The other three
    // direction flags stay 0.
    for (int p = 0; p < 16; ++p) {
        put32(expected, 4872 + 4 * p, 16);
        put32(expected, 4936 + 4 * p, 16384);
        expected[5004 + p] = 1;
    }
    put32(expected, 5000, 120);

    FileRig rig;
    ASSERT_TRUE(rig.save(rig.path("start.kvs")));
    EXPECT_EQ(readAll(rig.path("start.kvs")), expected);
}

TEST(SeqFile, EachFieldLiesAtItsOffset) {
    struct Case {
        // The label counts phrases and steps from 1, while the setter's indexes count from 0.
        const char* field;
        std::function<void(SeqData&)> set;
        // Written as table start + row + column. SeqNote[3][5] is 8 + 2 * 64 + 4 * 4 = 152, a row
        // being 16 ints of 4 bytes.
        size_t offset;
        Bytes bytes;
    };
    const Case cases[] = {
        {"SeqNote[3][5]",
         [](SeqData& d) { d.SeqNote[2][4] = 0x11223344; },
         8 + 128 + 16,
         {0x44, 0x33, 0x22, 0x11}},
        {"SeqSpare1[16][16]",
         [](SeqData& d) { d.SeqSpare1[15][15] = -2; },
         1032 + 960 + 60,
         {0xFE, 0xFF, 0xFF, 0xFF}},
        {"SeqSpare2[1][2]", [](SeqData& d) { d.SeqSpare2[0][1] = 258; }, 2056 + 4, {0x02, 0x01, 0x00, 0x00}},
        {"SeqOctave[2][1]", [](SeqData& d) { d.SeqOctave[1][0] = 5; }, 3080 + 64, {5, 0, 0, 0}},
        {"SeqPlay[16][16]", [](SeqData& d) { d.SeqPlay[15][15] = 0; }, 4104 + 255, {0}},
        {"SeqStretch[1][2]", [](SeqData& d) { d.SeqStretch[0][1] = 1; }, 4360 + 1, {1}},
        {"SeqSpareFlag[5][1]", [](SeqData& d) { d.SeqSpareFlag[4][0] = 7; }, 4616 + 64, {7}},
        {"PhraseSteps[16]", [](SeqData& d) { d.PhraseSteps[15] = 9; }, 4872 + 60, {9, 0, 0, 0}},
        {"PhraseGate[2]", [](SeqData& d) { d.PhraseGate[1] = 32768; }, 4936 + 4, {0x00, 0x80, 0x00, 0x00}},
        {"SeqTempo", [](SeqData& d) { d.SeqTempo = 280; }, 5000, {0x18, 0x01, 0x00, 0x00}},
        {"PhraseForward[16]", [](SeqData& d) { d.PhraseForward[15] = 0; }, 5004 + 15, {0}},
        {"PhraseReverse[1]", [](SeqData& d) { d.PhraseReverse[0] = 1; }, 5020, {1}},
        {"PhraseRandom[2]", [](SeqData& d) { d.PhraseRandom[1] = 1; }, 5036 + 1, {1}},
        {"PhraseAlternate[16]", [](SeqData& d) { d.PhraseAlternate[15] = 1; }, 5052 + 15, {1}},
    };
    for (const Case& c : cases) {
        // A new rig for each case, so earlier edits cannot add up.
        FileRig rig;
        const Bytes before = rig.captured();
        c.set(rig.data());
        // Comparing the whole image, and not just the changed bytes, also catches a field that
        // spills into its neighbour or is written twice.
        Bytes expected = before;
        std::copy(c.bytes.begin(), c.bytes.end(), expected.begin() + static_cast<std::ptrdiff_t>(c.offset));
        EXPECT_EQ(rig.captured(), expected) << c.field;
    }
}

TEST(SeqFile, EveryBytePatternDecodesAndEncodesBackUnchanged) {
    SeqRecord::Bytes in;
    uint32_t x = 12345;
    // A fixed-seed generator, so each run uses the same bytes. The top byte of each 32-bit product
    // is taken.
    for (uint8_t& b : in) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
    SeqRecord r;
    r.decode(in.data());
    // Flag bytes must therefore keep values such as 7 as they are and not be reduced to 0 or 1.
    EXPECT_EQ(r.bytes(), in);
}

TEST(SeqFile, ALoadReplacesEverythingAndShowsPhraseOneWithItsLengthGateAndTempo) {
    FileRig rig;
    SeqData& d = rig.data();
    for (int p = 0; p < kPhrases; ++p) {
        for (int s = 0; s < kSteps; ++s) {
            // The formulas depend on phrase and step differently, so swapped indexes show: [1][0]
            // gives 8 and [0][1] gives 2. Notes stay within 1 to 37 and octaves within 1 to 5.
            d.SeqNote[p][s] = 1 + (p * 7 + s) % 37;
            d.SeqOctave[p][s] = 1 + (p + s) % 5;
            d.SeqSpare1[p][s] = p * 1000 + s;
            d.SeqSpare2[p][s] = -p;
            d.SeqPlay[p][s] = (p + s) % 2;
            d.SeqStretch[p][s] = s % 3 == 0;
            d.SeqSpareFlag[p][s] = static_cast<uint8_t>(p);
        }
        d.PhraseSteps[p] = 1 + p;
        d.PhraseGate[p] = 2000 * (p + 1);
        // The remainder of p by 4 sets exactly one direction flag in each phrase.
        d.PhraseForward[p] = p % 4 == 0;
        d.PhraseAlternate[p] = p % 4 == 1;
        d.PhraseReverse[p] = p % 4 == 2;
        d.PhraseRandom[p] = p % 4 == 3;
    }
    // Phrases not shown keep what they hold, in range or not.
    d.SeqNote[6][0] = 99;
    d.PhraseSteps[6] = 0;
    d.SeqTempo = 90;
    // Taken before the store is reset, as the reference for the reloaded sequence.
    const Bytes saved = rig.captured();
    ASSERT_TRUE(rig.save(rig.path("round.kvs")));

    rig.window.SeqInit();  // phrase 1 in the window, so the defaults below are all in range
    rig.window.FormCreate();
    // Moves away from phrase 1, so the checks below prove that the load itself goes back to it.
    rig.window.PhraseChange(4);
    ASSERT_TRUE(rig.load(rig.path("round.kvs")));
    EXPECT_EQ(rig.captured(), saved);
    EXPECT_EQ(rig.messages, std::vector<std::string>{"LOAD SEQ : ROUND.KVS"});
    EXPECT_EQ(rig.store.CurPhrase, 1);
    EXPECT_EQ(rig.window.shownPhrase(), 1);
    // Phrase 1 was given 1 + 0 = 1 step and a gate of 2000 * 1.
    EXPECT_EQ(rig.window.MMledspin2.Value(), 1);
    EXPECT_EQ(rig.window.GateSlider1.Value(), 2000);
    EXPECT_EQ(rig.window.MMLedspin1.Value(), 90);
    // The engine has to follow the loaded tempo too, and the gate length is worked out from the
    // new step length.
    EXPECT_EQ(rig.engine.StepSamples, stepSamplesForTempo(90));
    EXPECT_EQ(rig.engine.GateSamples, gateSamplesFor(2000, stepSamplesForTempo(90)));
    // Columns count from 1, so column 2 is index [0][1], for which the formulas above give 2.
    EXPECT_EQ(rig.window.column(2).MMSlider.Value(), 2);
}

TEST(SeqFile, AFileWithNothingToGiveLeavesTheSequenceAsItWas) {
    FileRig rig;
    rig.data().SeqTempo = 77;  // an edit not yet captured in the image
    writeAll(rig.path("empty.kvs"), {});
    ::mkdir(rig.path("folder.kvs").c_str(), 0755);
    // A missing file, an empty one and a folder in place of a file.
    for (const char* name : {"missing.kvs", "empty.kvs", "folder.kvs"}) {
        EXPECT_FALSE(rig.load(rig.path(name))) << name;
        EXPECT_EQ(rig.data().SeqTempo, 77) << name;
        // Still 0, the value in a fresh rig, where a capture would have set 3. So a failed load
        // neither decodes into the image nor captures the store.
        EXPECT_EQ(rig.file.CurSeq.Version, 0) << name;
    }
    EXPECT_TRUE(rig.messages.empty());
}

TEST(SeqFile, AShortFileReplacesTheFrontOfTheImageOnly) {
    FileRig rig;
    ASSERT_TRUE(rig.save(rig.path("full.kvs")));  // the image now holds the defaults
    rig.data().SeqTempo = 200;                    // not in the image
    // Twelve bytes cover the version, the reserved word and the first note, and nothing after
    // them.
    Bytes front(12, 0);
    put32(front, 0, 7);
    put32(front, 4, 8);
    put32(front, 8, 30);
    writeAll(rig.path("short.kvs"), front);
    ASSERT_TRUE(rig.load(rig.path("short.kvs")));
    EXPECT_EQ(rig.file.CurSeq.Version, 7);
    EXPECT_EQ(rig.file.CurSeq.Reserved, 8);
    EXPECT_EQ(rig.data().SeqNote[0][0], 30);
    // The second note comes from the image's default, 13.
    EXPECT_EQ(rig.data().SeqNote[0][1], 13);
    // 120 and not 200: the whole image goes back into the store after a short read, so an edit
    // made since the last capture is lost.
    EXPECT_EQ(rig.data().SeqTempo, 120);
    EXPECT_EQ(rig.messages.size(), 1u);
}

TEST(SeqFile, AStateFileLoadedAsASequenceGivesItsFirst5068Bytes) {
    FileRig rig;
    // 5328 bytes is 260 more than a sequence record holds; the load has to ignore the rest.
    Bytes state(5328);
    // Neighbouring bytes differ, so a field read from a shifted offset gives another value. The
    // first four are 3, 10, 17 and 24.
    for (size_t i = 0; i < state.size(); ++i) state[i] = static_cast<uint8_t>(i * 7 + 3);
    writeAll(rig.path("both.kvb"), state);
    ASSERT_TRUE(rig.load(rig.path("both.kvb")));
    // The image keeps the raw values from the file; the limits checked further down apply to the
    // store.
    const SeqRecord& r = rig.file.CurSeq;
    EXPECT_EQ(r.Version, get32(state, 0));
    EXPECT_EQ(r.Reserved, get32(state, 4));
    EXPECT_EQ(r.SeqNote[0][0], get32(state, 8));
    EXPECT_EQ(r.SeqTempo, get32(state, 5000));
    EXPECT_EQ(r.PhraseAlternate[15], state[5067]);
    // Phrase 1's values from it are limited once shown.
    EXPECT_GE(rig.data().SeqNote[0][0], kNoteMin);
    // Raw, the first note would be made of the bytes 59, 66, 73 and 80, far above any note, so
    // staying under the maximum shows that it was limited.
    EXPECT_LE(rig.data().SeqNote[0][0], kNoteMax);
    EXPECT_GE(rig.data().PhraseSteps[0], kStepsMin);
    EXPECT_LE(rig.data().PhraseSteps[0], kStepsMax);
}

TEST(SeqFile, AFailedSaveReportsItAndLeavesNothingBehind) {
    FileRig rig;
    // The parent folder does not exist, so there is nowhere to write.
    EXPECT_FALSE(rig.save(rig.path("no/such/folder/x.kvs")));
    ::mkdir(rig.path("taken.kvs").c_str(), 0755);
    EXPECT_FALSE(rig.save(rig.path("taken.kvs")));
    struct stat st {};
    // The folder that stood in the way must still be there, and still be a folder.
    EXPECT_EQ(::stat(rig.path("taken.kvs").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // No temporary file is left behind either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(rig.dir), {}), 1);

    // A save over an existing file replaces it whole.
    writeAll(rig.path("old.kvs"), Bytes(9000, 0xEE));
    // The old file's 9000 bytes are more than the 5068 saved, so writing over it in place without
    // truncating would leave a tail of 0xEE.
    ASSERT_TRUE(rig.save(rig.path("old.kvs")));
    EXPECT_EQ(readAll(rig.path("old.kvs")), rig.captured());
}
