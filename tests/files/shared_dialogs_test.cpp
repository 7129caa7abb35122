/*
 * Runs the save and open dialogs against a scripted dialog, which answers with the path in next
 * and keeps each setup it was given in seen, so both the proposal and the resulting path can be
 * checked. SharedDialogs keeps one memory for saving and another for opening; a chosen path
 * updates the memory that the next proposal of that kind is filled from. Calls inside a test
 * therefore build on each other and cannot be reordered. Other tests pin the extension rule and
 * the folder both memories start in.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "files/SharedDialogs.h"
#include "forms/PatchFile.h"
#include "tests/files/ScriptedDialog.h"
#include "tests/forms/PanelFixture.h"

using namespace korvane;

namespace {

using korvane::testing::ScriptedDialog;

}  // namespace

TEST(SharedDialogs, PatchCommandsSetUpTheSharedDialogs) {
    auto panel = std::make_unique<korvane::testing::Panel>();
    SharedDialogs dialogs("/start/here");
    ScriptedDialog dialog;
    PatchFile patch(dialogs, panel->form, dialog);

    patch.SavePatch();  // cancelled
    patch.LoadPatch();  // cancelled
    // Even a cancelled dialog records its setup. The ASSERT stops the test here, because the
    // references below would index past the end of a shorter list.
    ASSERT_EQ(dialog.seen.size(), 2u);
    const DialogSetup& save = dialog.seen[0];
    EXPECT_EQ(save.title, "Korvane - save patch");
    EXPECT_EQ(save.defaultExt, "KVP");
    EXPECT_EQ(save.filter, "Korvane Patch  (*.kvp)|*.kvp|All files (*.*)|*.*");
    EXPECT_TRUE(save.save);
    EXPECT_TRUE(save.overwritePrompt);
    EXPECT_EQ(save.folder, "/start/here");
    EXPECT_EQ(save.fileName, "kv");
    const DialogSetup& load = dialog.seen[1];
    EXPECT_EQ(load.title, "Korvane - load patch");
    EXPECT_EQ(load.defaultExt, "KVP");
    EXPECT_EQ(load.filter, save.filter);
    EXPECT_FALSE(load.save);
    EXPECT_FALSE(load.overwritePrompt);
    EXPECT_FALSE(load.mustExist);
    EXPECT_EQ(load.folder, "/start/here");
    EXPECT_EQ(load.fileName, "");
}

TEST(SharedDialogs, EachDialogProposesTheFileLastChosenInItByAnyCommand) {
    SharedDialogs dialogs("/exe");
    ScriptedDialog dialog;
    const DialogSetup patchSetup = patchSaveSetup();
    const DialogSetup stateSetup{"Korvane - save patch and sequencer data", "KVB", "x|*.kvb"};

    dialog.next = std::nullopt;
    EXPECT_EQ(dialogs.runSave(dialog, patchSetup), std::nullopt);
    EXPECT_EQ(dialogs.saveMemory().fileName, "kv") << "a cancel changes nothing";

    dialog.next = "/songs/bass";  // typed without extension
    EXPECT_EQ(dialogs.runSave(dialog, patchSetup), "/songs/bass.KVP");
    dialog.next = "/other/song";
    EXPECT_EQ(dialogs.runSave(dialog, stateSetup), "/other/song.KVB");
    // The last entry holds what was proposed before the answer came, so it shows /songs from the
    // previous save, not /other from this one.
    EXPECT_EQ(dialog.seen.back().folder, "/songs") << "proposes what the patch command chose";
    EXPECT_EQ(dialog.seen.back().fileName, "bass.KVP");
    EXPECT_EQ(dialog.seen.back().title, stateSetup.title);

    dialog.next = "lead.kvp";  // a bare name lies in the dialog's folder
    EXPECT_EQ(dialogs.runOpen(dialog, patchLoadSetup()), "/exe/lead.kvp");
    EXPECT_EQ(dialog.seen.back().folder, "/exe") << "the open dialog has its own memory";
    dialog.next = std::nullopt;
    dialogs.runOpen(dialog, patchLoadSetup());
    EXPECT_EQ(dialog.seen.back().folder, "/exe");
    EXPECT_EQ(dialog.seen.back().fileName, "lead.kvp");
    // next is still empty, so this save is cancelled too; the patch command is offered song.KVB
    // because the state command chose last.
    dialogs.runSave(dialog, patchSetup);
    EXPECT_EQ(dialog.seen.back().folder, "/other");
    EXPECT_EQ(dialog.seen.back().fileName, "song.KVB");
}

TEST(SharedDialogs, DefaultExtensionRule) {
    const struct {
        const char *path, *ext, *result;
    } cases[] = {
        {"bass", "KVP", "bass.KVP"},
        {"/a/bass", "KVB", "/a/bass.KVB"},
        {"/a/bass.kvp", "KVP", "/a/bass.kvp"},
        {"/a/bass.txt", "KVP", "/a/bass.txt"},
        {"/a.b/bass", "KVS", "/a.b/bass.KVS"},  // a dot in a folder is not the file's extension
        {"/a/.hidden", "KVP", "/a/.hidden.KVP"},
        {"/a/bass", "", "/a/bass"},
        {"/a/", "KVP", "/a/"},
    };
    // An extension already in the last path component, even a different one, blocks the addition;
    // .hidden counts as a name without one. An empty extension adds no dot, and a path ending in a
    // slash has no file name to extend.
    for (const auto& c : cases) EXPECT_EQ(withDefaultExtension(c.path, c.ext), c.result) << c.path;
    EXPECT_EQ(overwriteQuestion("/a/bass.kvp"), "bass.kvp already exists.\nDo you want to replace it?");
}

TEST(SharedDialogs, AnExistingFileWithoutExtensionOpensAsItIs) {
    const auto dir = std::filesystem::temp_directory_path() / "korvane-dialog-ext";
    std::filesystem::create_directories(dir);
    // Opening keeps a path without extension only if that file exists, so a real one is needed
    // here; "typed" below does not exist and gets .KVP.
    const std::string existing = (dir / "mypatch").string();
    { std::ofstream(existing) << "x"; }
    SharedDialogs dialogs(dir.string());
    ScriptedDialog dialog;
    dialog.next = existing;
    EXPECT_EQ(dialogs.runOpen(dialog, patchLoadSetup()), existing);
    dialog.next = (dir / "typed").string();
    EXPECT_EQ(dialogs.runOpen(dialog, patchLoadSetup()), (dir / "typed.KVP").string());
    dialog.next = existing;  // saving still adds the extension to a typed name
    EXPECT_EQ(dialogs.runSave(dialog, patchSaveSetup()), existing + ".KVP");
    std::filesystem::remove_all(dir);
}

TEST(SharedDialogs, StartInTheExecutablesFolder) {
    // On Linux /proc/self/exe links to the running binary; canonical follows the link and
    // parent_path drops the binary's name.
    const std::string exeFolder = std::filesystem::canonical("/proc/self/exe").parent_path().string();
    EXPECT_EQ(executableFolder(), exeFolder);
    SharedDialogs dialogs;
    EXPECT_EQ(dialogs.saveMemory().folder, exeFolder);
    EXPECT_EQ(dialogs.openMemory().folder, exeFolder);
}
