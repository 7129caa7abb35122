// The "Presets" submenu's bank and "Next patch" / "Previous patch": grouping and name order,
// loading a preset as the File menu does, stepping through the last patch's folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Instrument.h"
#include "audio/OfflineOutput.h"
#include "files/PresetBank.h"
#include "forms/PatchStepper.h"
#include "tests/TestFiles.h"
#include "tests/files/ScriptedDialog.h"

using namespace korvane;
using korvane::testing::Bytes;
using korvane::testing::readAll;
using korvane::testing::writeAll;
namespace fs = std::filesystem;

namespace {

// A patch whose cut-off slot holds cutoff.
Bytes patchWithCutoff(int32_t cutoff) {
    // The image is 260 bytes, zero wherever this helper does not write.
    Bytes b(260, 0);
    b[0] = 3;
    // Stores the value little-endian at byte 8 + 4 * 18 = 80, zero-based slot 18, which
    // Rig::cutoff() reads back as wheel 19. 300 is 0x12C, so the bytes are 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        b[8 + 4 * 18 + i] = static_cast<uint8_t>(static_cast<uint32_t>(cutoff) >> (8 * i));
    return b;
}

// Member order matters: k's initializer uses dialog, and stepper is built from k->Form5, so each
// must be declared after what it needs.
struct Rig {
    korvane::testing::ScriptedDialog dialog;
    std::unique_ptr<Instrument> k =
        std::make_unique<Instrument>([](Engine& e) { return std::make_unique<OfflineOutput>(e); }, dialog);
    PatchStepper stepper{k->Form5};
    int32_t cutoff() const { return k->Form1.MMWheel(19).Value(); }
    std::string shown() const { return k->Form1.MMLEDLABEL1.Caption(); }
};

}  // namespace

TEST(PresetBank, GroupsKindsInTheirOrderAndNamesWithoutRegardToCase) {
    korvane::testing::TempDir tmp;
    // The list mixes an upper-case extension, text files that must be skipped, a folder holding
    // nothing but a text file, and a folder name without a title of its own.
    for (const char* f : {"lead/b.kvp", "lead/A.kvp", "lead/c.KVP", "lead/notes.txt", "bass/z.kvp",
                          "state/s.kvb", "zzz/odd.kvp", "empty/readme.txt"}) {
        // The parent folder has to exist before the write; a repeated call for "lead" does no
        // harm.
        fs::create_directories(fs::path(tmp.path(f)).parent_path());
        writeAll(tmp.path(f), patchWithCutoff(5));
    }
    // The missing folder comes first, so the bank has to pass over it and use the next candidate.
    const std::vector<PresetGroup> g = PresetBank({tmp.path("missing"), tmp.dir}).groups();
    std::vector<std::string> kinds, lead;
    for (const PresetGroup& x : g) kinds.push_back(x.title);
    // "empty" gives no group because it holds no preset, and the unknown "zzz" keeps its folder
    // name and comes last.
    EXPECT_EQ(kinds, (std::vector<std::string>{"Basses", "Leads", "States", "zzz"}));
    for (const PresetEntry& e : g[1].entries) lead.push_back(e.name);
    EXPECT_EQ(lead, (std::vector<std::string>{"A", "b", "c"}));
    EXPECT_TRUE(g[2].entries[0].state);
    EXPECT_FALSE(g[1].entries[0].state);
    EXPECT_TRUE(PresetBank({tmp.path("missing")}).groups().empty());
}

TEST(PresetBank, FromTheBuildTreeItFindsTheSourceTreesBank) {
    const PresetBank bank;
    ASSERT_FALSE(bank.folder().empty());
    std::vector<std::string> titles;
    for (const PresetGroup& g : bank.groups()) titles.push_back(g.title);
    // The order is fixed by kind rather than alphabetical: Plucks and Sweeps come before Drones.
    EXPECT_EQ(titles, (std::vector<std::string>{"Basses", "Leads", "Plucks", "Sweeps", "Drones", "Effects",
                                                "States"}));
}

TEST(PatchStepper, APresetLoadsAsTheMenuLoadsIt) {
    const std::vector<PresetGroup> groups = PresetBank().groups();
    const PresetEntry* patch = nullptr;
    const PresetEntry* state = nullptr;
    // The conditional picks which pointer to assign, so the last patch and the last state found
    // win. Both point into groups, which must stay alive while they are used.
    for (const PresetGroup& g : groups)
        for (const PresetEntry& e : g.entries) (e.state ? state : patch) = &e;
    ASSERT_TRUE(patch && state);

    // Two separate instruments, so that one can load through the stepper and the other through the
    // dialog, and the results be compared.
    Rig chosen, menu;
    chosen.stepper.choose(*patch);
    menu.dialog.next = patch->path;
    menu.k->Form5.LoadPatch();
    EXPECT_EQ(chosen.shown(), menu.shown());
    // rfind from position 0 tests for a prefix. It shows that a load took place, where equal
    // captions alone could mean that neither instrument changed.
    EXPECT_EQ(chosen.shown().rfind("LOAD PATCH : ", 0), 0u);
    EXPECT_EQ(chosen.k->Form5.patch.CurPatch, menu.k->Form5.patch.CurPatch);
    for (int n = 1; n <= kWheelCount; ++n)
        EXPECT_EQ(chosen.k->Form1.MMWheel(n).Value(), menu.k->Form1.MMWheel(n).Value());

    // The state goes on top of the patch already loaded in both instruments.
    chosen.stepper.choose(*state);
    menu.dialog.next = state->path;
    menu.k->Form5.LoadState();
    EXPECT_EQ(chosen.shown(), menu.shown());
    EXPECT_EQ(chosen.k->Form5.state.CurState, menu.k->Form5.state.CurState);
    EXPECT_EQ(chosen.k->store.ui().SeqTempo.load(), menu.k->store.ui().SeqTempo.load());
}

TEST(PatchStepper, NextAndPreviousStepThroughTheLastPatchsFolderInNameOrder) {
    korvane::testing::TempDir tmp;
    writeAll(tmp.path("a.kvp"), patchWithCutoff(100));
    // The capital B tells the two orders apart: without regard to case it follows a, while byte
    // order would put it first and make a.kvp its successor.
    writeAll(tmp.path("B.kvp"), patchWithCutoff(200));
    writeAll(tmp.path("c.kvp"), patchWithCutoff(300));
    // A state in the same folder, which stepping must skip.
    writeAll(tmp.path("d.kvb"), Bytes(5328, 0));
    fs::create_directory(tmp.path("other"));
    writeAll(tmp.path("other/only.kvp"), patchWithCutoff(400));

    Rig r;
    EXPECT_FALSE(r.stepper.next()) << "no patch loaded yet";
    EXPECT_EQ(r.cutoff(), 999);
    r.dialog.next = tmp.path("B.kvp");
    r.k->Form5.LoadPatch();  // through the File menu
    struct Step {
        bool forward;
        int32_t cutoff;
        const char* shown;
    };
    // Starting from B (200): forward to c (300), forward past the end to a (100), back past the
    // start to c (300), then back to B (200).
    for (const Step s : {Step{true, 300, "LOAD PATCH : C.KVP"}, Step{true, 100, "LOAD PATCH : A.KVP"},
                         Step{false, 300, "LOAD PATCH : C.KVP"}, Step{false, 200, "LOAD PATCH : B.KVP"}}) {
        EXPECT_TRUE(s.forward ? r.stepper.next() : r.stepper.previous());
        EXPECT_EQ(r.cutoff(), s.cutoff);
        EXPECT_EQ(r.shown(), s.shown);
    }
    // A removed last patch still has its place in the order.
    fs::remove(tmp.path("B.kvp"));
    // B would stand between a and c, so the next patch is c with 300.
    EXPECT_TRUE(r.stepper.next());
    EXPECT_EQ(r.cutoff(), 300);

    // A folder with no other patch: nothing changes.
    r.stepper.choose({"only", tmp.path("other/only.kvp"), false});
    EXPECT_EQ(r.cutoff(), 400);
    EXPECT_FALSE(r.stepper.next());
    EXPECT_FALSE(r.stepper.previous());
    EXPECT_EQ(r.shown(), "LOAD PATCH : ONLY.KVP");
}
