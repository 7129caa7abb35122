/*
 * Saves and loads whole instrument states through the real file commands, with the dialog's
 * answers scripted and the files in a temporary folder. The first test shows the layout: a state
 * file is the patch file's bytes followed by the sequence file's. The second carries values from
 * one instrument to another through such a file, then loads a file with only the patch part and
 * one that does not exist. Commands tell a cancel (nullopt) from a file that could not be opened
 * (0 bytes).
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "app/Instrument.h"
#include "audio/OfflineOutput.h"
#include "tests/TestFiles.h"
#include "tests/files/ScriptedDialog.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

using korvane::testing::Bytes;
using korvane::testing::readAll;

// The dialog is declared before the instrument that is built with it: members are destroyed in
// reverse order, so it outlives the instrument.
struct Rig {
    korvane::testing::ScriptedDialog dialog;
    std::unique_ptr<Instrument> k =
        std::make_unique<Instrument>([](Engine& e) { return std::make_unique<OfflineOutput>(e); }, dialog);
    korvane::testing::TempDir tmp;
    std::string path(const std::string& n) const { return tmp.path(n); }
    TForm5& files() { return k->Form5; }
    // Sets the path the dialog will return, nullopt for a cancel, then runs the command and passes
    // its result on.
    template <class F>
    auto with(const std::optional<std::string>& p, F command) {
        dialog.next = p;
        return command();
    }
};

}  // namespace

TEST(StateFile, StartUpStateIsThePatchFileFollowedByTheSequenceFile) {
    Rig r;
    // Nothing is changed between the three saves, so their bytes can be compared directly.
    ASSERT_EQ(r.with(r.path("a.kvp"), [&] { return r.files().SavePatch(); }), SaveResult::kSaved);
    ASSERT_EQ(r.with(r.path("a.kvs"), [&] { return r.files().SaveSeq(); }), SaveResult::kSaved);
    ASSERT_EQ(r.with(r.path("a"), [&] { return r.files().SaveState(); }), SaveResult::kSaved);
    Bytes joined = readAll(r.path("a.kvp"));
    const Bytes seq = readAll(r.path("a.kvs"));
    joined.insert(joined.end(), seq.begin(), seq.end());
    // The patch part is 260 bytes, which leaves 5328 - 260 = 5068 for the sequence.
    ASSERT_EQ(joined.size(), 5328u);
    EXPECT_EQ(readAll(r.path("a.KVB")), joined) << "typed without extension: the default one is added";
    const DialogSetup& save = r.dialog.seen.back();
    EXPECT_EQ(save.title, "Korvane - save patch and sequencer data");
    EXPECT_EQ(save.defaultExt, "KVB");
    EXPECT_EQ(save.filter, "Korvane state file  (*.kvb)|*.kvb|All files (*.*)|*.*");
    EXPECT_EQ(r.with(std::nullopt, [&] { return r.files().LoadState(); }), std::nullopt);
    const DialogSetup& load = r.dialog.seen.back();
    EXPECT_EQ(load.title, "Korvane - load patch andsequencer data");
    EXPECT_EQ(load.filter, "Korvane state file (*.kvb)|*.kvb|All files (*.*)|*.*");
}

TEST(StateFile, LoadSetsPanelAndSequencerAndKeepsWhatAShortFileLacks) {
    Rig a;
    a.k->Form1.MMWheel(19).setValue(321);
    a.k->store.ui().SeqNote[0][0] = 30;
    a.k->Form3.MMLedspin1.setValue(90);
    ASSERT_EQ(a.with(a.path("song.kvb"), [&] { return a.files().SaveState(); }), SaveResult::kSaved);

    // A second instrument, so the values checked below can only have come from the file.
    Rig b;
    EXPECT_EQ(b.with(a.path("song.kvb"), [&] { return b.files().LoadState(); }), 5328u);
    EXPECT_EQ(b.k->Form1.MMWheel(19).Value(), 321);
    EXPECT_EQ(b.k->store.ui().SeqNote[0][0], 30);
    EXPECT_EQ(b.k->store.ui().SeqTempo, 90);
    EXPECT_EQ(b.k->Form1.MMLEDLABEL1.Caption(), "LOAD STATE : SONG.KVB");

    // A patch file through the state command: only the patch part of the image changes.
    b.k->Form1.MMWheel(19).setValue(700);
    ASSERT_EQ(b.with(b.path("p.kvp"), [&] { return b.files().SavePatch(); }), SaveResult::kSaved);
    // Changes the live sequence only. The image in CurState still holds the 30 from the load
    // above, and that is what the next load brings back.
    b.k->store.ui().SeqNote[0][0] = 2;
    // A copy, because the load is about to rewrite CurState.
    const StateRecord::Bytes before = b.files().state.CurState;
    EXPECT_EQ(b.with(b.path("p.kvp"), [&] { return b.files().LoadState(); }), 260u);
    EXPECT_TRUE(std::equal(before.begin() + 260, before.end(), b.files().state.CurState.begin() + 260));
    EXPECT_EQ(b.k->Form1.MMWheel(19).Value(), 700);
    EXPECT_EQ(b.k->store.ui().SeqNote[0][0], 30) << "the sequence part comes from the last state load";

    // A file that cannot be opened changes nothing.
    b.k->Form1.MMWheel(19).setValue(5);
    // A marker text: a failed load must not put its own message on the display.
    b.k->Form1.show("BEFORE");
    EXPECT_EQ(b.with(b.path("missing.kvb"), [&] { return b.files().LoadState(); }), 0u);
    EXPECT_EQ(b.k->Form1.MMWheel(19).Value(), 5);
    EXPECT_EQ(b.k->Form1.MMLEDLABEL1.Caption(), "BEFORE");
}
