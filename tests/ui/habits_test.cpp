// The desktop program's habits as a user meets them: what it keeps between runs.
#include <gtest/gtest.h>

#include <filesystem>

#include "files/DesktopMemory.h"
#include "files/StartFolders.h"
#include "tests/ui/DesktopFixture.h"
#include "ui/SequencerWindow.h"

namespace korvane {
namespace {

using testing::readText;

// Answers a file dialog with one path.
struct Answer final : FileDialog {
    std::string path;
    std::optional<std::string> run(const DialogSetup&) override { return path; }
};

TEST(DesktopHabits, WindowPlacesTheSequencersSizeAndTheLastFolderAreKeptForTheNextRun) {
    std::string kept;
    {
        testing::Desktop d;
        ui::FrontPanel& panel = d.started();
        std::filesystem::create_directories(d.dir.path("sounds"));
        Answer answer;
        answer.path = d.dir.path("sounds/bass.kvp");
        DialogSetup setup;
        d.app->instrument()->Form5.dialogs.runOpen(answer, setup);
        QTest::mouseClick(panel.findChild<QWidget*>("LEDButton3"), Qt::LeftButton);
        ui::SequencerWindow& seq = *d.app->sequencerWindow();
        panel.move(31, 42);
        seq.move(120, 230);
        seq.resize(700, 350);
        d.app->shutdown();
        kept = readText(d.dir.path("Korvane3.INI"));
        const DesktopMemory m = DesktopMemory::read(IniFile::parse(kept));
        EXPECT_EQ(m.panel.left, 31);
        EXPECT_EQ(m.panel.top, 42);
        EXPECT_EQ(m.sequencer.left, 120);
        EXPECT_EQ(m.sequencer.top, 230);
        EXPECT_EQ(m.sequencer.width, 700);
        EXPECT_EQ(m.sequencer.height, 350);
        EXPECT_EQ(m.lastFolder, d.dir.path("sounds"));
        EXPECT_NE(kept.find("Disabled=0"), std::string::npos) << "the settings proper stay";
    }
    testing::Desktop d;
    d.settingsText = kept;
    ui::FrontPanel& panel = d.started();
    EXPECT_EQ(panel.pos(), QPoint(31, 42));
    EXPECT_EQ(d.app->sequencerWindow()->pos(), QPoint(120, 230));
    EXPECT_EQ(d.app->sequencerWindow()->size(), QSize(700, 350));
}

TEST(DesktopHabits, APlaceNoScreenShowsAnyMoreIsNotTaken) {
    testing::Desktop d;
    d.settingsText = "[Desktop]\nPanelLeft=30000\nPanelTop=30000\nSequencerLeft=-9000\nSequencerTop=5\n"
                     "SequencerWidth=200\nSequencerHeight=100\n";
    ui::FrontPanel& panel = d.started();
    EXPECT_NE(panel.pos(), QPoint(30000, 30000));
    EXPECT_NE(d.app->sequencerWindow()->pos(), QPoint(-9000, 5));
    EXPECT_EQ(d.app->sequencerWindow()->size(),
              QSize(ui::SequencerWindow::kClientWidth, ui::SequencerWindow::kClientHeight));
}

TEST(DesktopHabits, TheRecordingDialogProposesATakeInTheMusicFolder) {
    testing::Desktop d;
    d.started();
    const std::string& proposed = d.app->instrument()->Form4.Edit1;
    EXPECT_EQ(proposed.rfind(musicFolder() + "/dravik", 0), 0u) << proposed;
    EXPECT_EQ(proposed.substr(proposed.size() - 4), ".wav");
}

}  // namespace
}  // namespace korvane
