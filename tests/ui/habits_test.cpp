// The desktop program's habits as a user meets them: what it keeps between runs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <filesystem>

#include "files/PatchRecord.h"

#include "controls/ControlTable.h"
#include "files/DesktopMemory.h"
#include "forms/SequencerWindow.h"
#include "files/StartFolders.h"
#include "tests/app/NsmPeer.h"
#include "tests/ui/DesktopFixture.h"
#include "ui/SequencerWindow.h"

namespace korvane {
namespace {

using testing::readText;
using testing::whenModal;
using Answer_ = MainCommands::SaveAnswer;

// A patch file as the panel would save it, with its cut-off at cutoff.
void writePatch(const std::string& path, const ui::Desktop& app, int32_t cutoff) {
    PatchRecord r = const_cast<ui::Desktop&>(app).instrument()->Form5.patch.currentPatch();
    r.Knobs[18] = cutoff;
    const PatchRecord::Bytes b = r.encode();
    testing::writeAll(path, testing::Bytes(b.begin(), b.end()));
}

// The file dialog answered with name in the dialog's own folder, or cancelled when name is empty.
void answerFileDialog(const std::string& name) {
    whenModal<QFileDialog>([name](QFileDialog* f) {
        if (name.empty()) {
            f->reject();
            return;
        }
        f->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(name));
        // A question the dialog asks of its own (a name that is there already, say) fails the test
        // with its text instead of waiting for an answer for ever.
        QTimer::singleShot(3000, f, [f] {
            for (QMessageBox* box : f->findChildren<QMessageBox*>()) {
                if (!box->isVisible()) continue;
                ADD_FAILURE() << "the file dialog asked: " << box->text().toStdString() << " (typed "
                              << f->findChild<QLineEdit*>("fileNameEdit")->text().toStdString() << " in "
                              << f->directory().absolutePath().toStdString() << ")";
                box->reject();
                QTimer::singleShot(0, f, [f] { f->reject(); });
            }
        });
        static_cast<QDialog*>(f)->accept();
    });
}

TEST(DesktopHabits, TheTitleNamesTheFileLastLoadedOrSavedAndMarksChangesSince) {
    testing::Desktop d;
    ui::FrontPanel& panel = d.started();
    ui::Desktop& app = *d.app;
    const auto title = [&] { return panel.windowTitle().toStdString(); };
    EXPECT_EQ(title(), "Korvane V3.0");

    // A knob turned away and back: marked, then not.
    kit::Knob& cutoff = *panel.knob(19);
    QTest::mouseClick(&cutoff, Qt::LeftButton);
    QTest::keyClick(&cutoff, Qt::Key_Down);
    EXPECT_EQ(title(), "Korvane V3.0 *");
    QTest::keyClick(&cutoff, Qt::Key_Up);
    EXPECT_EQ(title(), "Korvane V3.0");

    writePatch(d.dir.path("acidline.kvp"), app, 700);
    app.commands()->choosePreset({"acidline", d.dir.path("acidline.kvp"), false});
    panel.syncAll();
    EXPECT_EQ(title(), "Korvane V3.0 - ACIDLINE.KVP");
    ASSERT_EQ(d.form().MMWheel(19).Value(), 700);

    // A sequencer step is a change too; the sequencer window tells the panel.
    QTest::mouseClick(panel.findChild<QWidget*>("LEDButton3"), Qt::LeftButton);
    ui::SequencerWindow& seq = *app.sequencerWindow();
    QTest::mouseClick(seq.view<QWidget>(kStepColumnNames[2].play), Qt::LeftButton);
    EXPECT_EQ(title(), "Korvane V3.0 - ACIDLINE.KVP *");

    // Saving the patch alone leaves the sequence's change marked; the state file settles both.
    answerFileDialog("mine.kvp");
    panel.menuItem("Patchkvp2")->trigger();
    EXPECT_EQ(title(), "Korvane V3.0 - MINE.KVP *");
    answerFileDialog("both.kvb");
    panel.menuItem("Bothkvb2")->trigger();
    EXPECT_EQ(title(), "Korvane V3.0 - BOTH.KVB");
    // A cancelled load and a file that gives nothing change neither name nor mark.
    answerFileDialog("");
    panel.menuItem("Patchkvp1")->trigger();
    EXPECT_EQ(title(), "Korvane V3.0 - BOTH.KVB");
    EXPECT_TRUE(d.told.empty());
}

// Exit and the panel's close box ask before changes are lost; the exit steps run after the answer.
TEST(DesktopHabits, ExitWithChangesAsksSaveDiscardOrCancel) {
    struct Case {
        const char* name;
        bool viaMenu;
        Answer_ answer;
        const char* saveAs;  // the save dialog's answer; "" cancels it
        bool ends;
    };
    const Case cases[] = {
        {"cancel", true, Answer_::Cancel, "", false},
        {"discard", true, Answer_::Discard, "", true},
        {"save, dialog cancelled", true, Answer_::Save, "", false},
        {"save", true, Answer_::Save, "kept.kvp", true},
        {"close box, cancel", false, Answer_::Cancel, "", false},
        {"close box, save", false, Answer_::Save, "kept.kvp", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::Desktop d;
        ui::FrontPanel& panel = d.started();
        std::vector<std::string> asked;
        d.app->AskToSave = [&](const std::string& q) {
            asked.push_back(q);
            return c.answer;
        };
        kit::Knob& volume = *panel.knob(25);
        QTest::mouseClick(&volume, Qt::LeftButton);
        QTest::keyClick(&volume, Qt::Key_Down);
        if (c.answer == Answer_::Save) answerFileDialog(c.saveAs);
        if (c.viaMenu) panel.menuItem("Exit1")->trigger();
        else panel.close();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], "The sound has changed since it was loaded or saved.\nSave the patch (*.kvp) before closing?");
        EXPECT_EQ(d.app->ended(), c.ends);
        EXPECT_EQ(panel.isVisible(), !c.ends || c.viaMenu);
        EXPECT_EQ(std::filesystem::exists(d.dir.path("kept.kvp")), *c.saveAs != '\0');
    }
}

TEST(DesktopHabits, TheQuestionOffersSaveDiscardAndCancelAndNothingIsAskedWithoutChanges) {
    {
        testing::Desktop d;
        ui::FrontPanel& panel = d.started();
        int asked = 0;
        d.app->AskToSave = [&](const std::string&) {
            ++asked;
            return Answer_::Cancel;
        };
        panel.menuItem("Exit1")->trigger();
        EXPECT_EQ(asked, 0);
        EXPECT_TRUE(d.app->ended());
    }
    testing::Desktop d;
    ui::FrontPanel& panel = d.started();
    // Both parts changed: the state file is offered.
    QTest::mouseClick(panel.findChild<QWidget*>("LEDButton2"), Qt::LeftButton);
    d.app->instrument()->Form3.column(1).Play.click();
    QStringList buttons;
    QString text;
    whenModal<QMessageBox>([&](QMessageBox* box) {
        text = box->text();
        for (QAbstractButton* b : box->buttons()) buttons << b->text();
        box->button(QMessageBox::Discard)->click();
    });
    panel.menuItem("Exit1")->trigger();
    EXPECT_EQ(text, "The sound and the sequence have changed since they were loaded or saved.\n"
                    "Save them both (*.kvb) before closing?");
    EXPECT_EQ(buttons.size(), 3);
    EXPECT_TRUE(d.app->ended());
}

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

TEST(DesktopHabits, APanelKnobsPopUpAndTooltipSayItsCaptionAndValueAndTheDisplayKeepsItsMessages) {
    testing::Desktop d;
    ui::FrontPanel& panel = d.started();
    kit::Knob& cutoff = *panel.knob(19);
    const std::string message = knobMessage(19, d.form().MMWheel(19).Value(), d.engine());
    EXPECT_EQ(cutoff.toolTipText().toStdString(), d.form().captionOf(19).Caption + "\n" + message);
    QTest::mousePress(&cutoff, Qt::LeftButton, Qt::NoModifier, QPoint(12, 12));
    QTest::mouseMove(&cutoff, QPoint(12, 40));
    const std::string moved = knobMessage(19, d.form().MMWheel(19).Value(), d.engine());
    ASSERT_NE(moved, message);
    EXPECT_EQ(cutoff.valuePopup()->text().toStdString(), moved);
    EXPECT_EQ(panel.display()->shownText().trimmed().toStdString(), moved);
    QTest::mouseRelease(&cutoff, Qt::LeftButton, Qt::NoModifier, QPoint(12, 40));
    EXPECT_FALSE(cutoff.valuePopup()->isVisible());
    EXPECT_EQ(panel.display()->shownText().trimmed().toStdString(), moved);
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

namespace korvane {
namespace {

// The program under a session manager: the small OSC peer plays the server.
TEST(DesktopSession, AnnouncedOpensAndSavesTheStateInTheSessionReportsChangesAndHidesWhenAsked) {
    testing::NsmPeer server;
    ::setenv("NSM_URL", server.url().c_str(), 1);
    const auto pump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); };
    testing::TempDir session;
    const std::string prefix = session.path("song/Korvane.nXYZ");
    int32_t volume = 0;
    {
        testing::Desktop d;
        ASSERT_NE(server.waitFor("/nsm/server/announce", pump), nullptr);
        ASSERT_NE(d.app->session(), nullptr);
        server.send("/reply", "ssss", {"/nsm/server/announce", "Welcome", "Peer", ":server-control:"});
        // No "OK" to press: the panel comes up by itself and the server hears it.
        ASSERT_NE(server.waitFor("/nsm/client/gui_is_shown", pump), nullptr);
        ui::FrontPanel& panel = *d.app->frontPanel();
        EXPECT_TRUE(panel.isVisible());

        // A new session's file is made from what the instrument holds.
        server.send("/nsm/client/open", "sss", {prefix, "Song", "nXYZ"});
        const testing::NsmPeer::Message* r = server.waitFor("/reply", pump);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->strings[0], "/nsm/client/open");
        EXPECT_TRUE(std::filesystem::exists(prefix + ".kvb"));
        EXPECT_EQ(panel.windowTitle().toStdString(), "Korvane V3.0 - KORVANE.NXYZ.KVB");

        // A change is reported as unsaved; a save writes it and reports it clean.
        kit::Knob& knob = *panel.knob(25);
        QTest::mouseClick(&knob, Qt::LeftButton);
        QTest::keyClick(&knob, Qt::Key_Down);
        volume = d.form().MMWheel(25).Value();
        ASSERT_NE(server.waitFor("/nsm/client/is_dirty", pump), nullptr);
        server.send("/nsm/client/save", "", {});
        r = server.waitFor("/reply", pump);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->strings[0], "/nsm/client/save");
        ASSERT_NE(server.waitFor("/nsm/client/is_clean", pump), nullptr);

        // Hidden and shown when asked; the close box hides too, without asking anything.
        server.send("/nsm/client/hide_optional_gui", "", {});
        ASSERT_NE(server.waitFor("/nsm/client/gui_is_hidden", pump), nullptr);
        EXPECT_FALSE(panel.isVisible());
        server.send("/nsm/client/show_optional_gui", "", {});
        ASSERT_NE(server.waitFor("/nsm/client/gui_is_shown", pump), nullptr);
        EXPECT_TRUE(panel.isVisible());
        int asked = 0;
        d.app->AskToSave = [&](const std::string&) {
            ++asked;
            return MainCommands::SaveAnswer::Cancel;
        };
        QTest::keyClick(&knob, Qt::Key_Down);
        panel.close();
        ASSERT_NE(server.waitFor("/nsm/client/gui_is_hidden", pump), nullptr);
        EXPECT_FALSE(panel.isVisible());
        EXPECT_FALSE(d.app->ended());
        EXPECT_EQ(asked, 0);
    }
    // The next run opens what the session saved.
    testing::Desktop d;
    ASSERT_NE(server.waitFor("/nsm/server/announce", pump), nullptr);
    server.send("/nsm/client/open", "sss", {prefix, "Song", "nXYZ"});
    ASSERT_NE(server.waitFor("/reply", pump), nullptr);
    EXPECT_EQ(d.form().MMWheel(25).Value(), volume);
    EXPECT_EQ(d.form().MMLEDLABEL1.Caption(), "LOAD STATE : KORVANE.NXYZ.KVB");

    // A file the session cannot read is an error to the server, and changes nothing.
    std::filesystem::create_directories(session.path("bad"));
    testing::writeText(session.path("bad/Korvane.nBAD.kvb"), "");
    server.send("/nsm/client/open", "sss", {session.path("bad/Korvane.nBAD"), "Bad", "nBAD"});
    const testing::NsmPeer::Message* e = server.waitFor("/error", pump);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->strings.back(), "Could not read " + session.path("bad/Korvane.nBAD.kvb"));
    EXPECT_EQ(d.form().MMWheel(25).Value(), volume);
    ::unsetenv("NSM_URL");
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

struct Undo : testing::Desktop {
    ui::FrontPanel& panel = started();
    Instrument& k = *app->instrument();
    ui::SequencerWindow& seq = *app->sequencerWindow();

    void undo() { QTest::keyClick(panel.windowHandle(), Qt::Key_Z, Qt::ControlModifier); }
    void redo() { QTest::keyClick(panel.windowHandle(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }
    void showSequencer() {
        QTest::mouseClick(panel.findChild<QWidget*>("LEDButton3"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&seq));
    }
    // Lets a queued step (the one a drag's release makes) be taken.
    void settle() { QCoreApplication::processEvents(); }
    // A drag through several positions, as one gesture.
    void drag(QWidget& w, QPoint from, QPoint to) {
        QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, from);
        for (int i = 1; i <= 4; ++i) QTest::mouseMove(&w, from + (to - from) * i / 4);
        QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, to);
        settle();
    }
};

// Each kind of edit is undone and redone by the keys, and a drag is one step however far it went.
TEST(DesktopUndo, EveryKindOfEditIsUndoneAndRedoneAsOneStep) {
    Undo u;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&u.panel));
    u.showSequencer();
    TForm3& f3 = u.k.Form3;
    testing::writeAll(u.dir.path("bright.kvp"), [&] {
        PatchRecord r = u.k.Form5.patch.currentPatch();
        r.Knobs[18] = 123;
        r.Knobs[24] = 77;
        const PatchRecord::Bytes b = r.encode();
        return testing::Bytes(b.begin(), b.end());
    }());
    struct Edit {
        const char* name;
        std::function<void()> act;
        std::function<int64_t()> read;  // what the edit changes
    };
    kit::Knob& cutoff = *u.panel.knob(19);
    const Edit edits[] = {
        {"a knob dragged", [&] { u.drag(cutoff, {12, 12}, {12, 60}); }, [&] { return int64_t{u.form().MMWheel(19).Value()}; }},
        {"a knob turned by a key",
         [&] {
             QTest::mouseClick(u.panel.knob(25), Qt::LeftButton);
             QTest::keyClick(u.panel.knob(25), Qt::Key_PageDown);
         },
         [&] { return int64_t{u.form().MMWheel(25).Value()}; }},
        {"a switch clicked", [&] { QTest::mouseClick(u.panel.findChild<QWidget*>("LEDButton2"), Qt::LeftButton); },
         [&] { return int64_t{u.form().LEDButton2.StateOn()}; }},
        {"a selector picked",
         [&] {
             u.form().comboBox(3).setItemIndex(4);  // as the list's pick does, then its handler
             u.form().comboChange(3);
             u.panel.userActed();
         },
         [&] { return int64_t{u.form().comboBox(3).ItemIndex()}; }},
        {"a step's Play switch", [&] { QTest::mouseClick(u.seq.view<QWidget>(kStepColumnNames[4].play), Qt::LeftButton); },
         [&] { return int64_t{u.k.store.ui().SeqPlay[0][4]}; }},
        {"a step's note dragged",
         [&] {
             QWidget& s = *u.seq.view<QWidget>(kStepColumnNames[6].slider);
             u.drag(s, {8, s.height() / 2}, {8, 4});
         },
         [&] { return int64_t{u.k.store.ui().SeqNote[0][6]}; }},
        {"a preset loaded",
         [&] {
             u.app->commands()->choosePreset({"bright", u.dir.path("bright.kvp"), false});
             u.panel.userActed();
         },
         [&] { return int64_t{u.form().MMWheel(19).Value()} * 1000 + u.form().MMWheel(25).Value(); }},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        const int64_t before = e.read();
        e.act();
        const int64_t after = e.read();
        ASSERT_NE(after, before);
        u.undo();
        EXPECT_EQ(e.read(), before);
        u.redo();
        EXPECT_EQ(e.read(), after);
        u.undo();
        EXPECT_EQ(e.read(), before);
    }
    EXPECT_EQ(f3.shownPhrase(), 1);
}

// One history across the windows: edits come back in the reverse order they were made, Copy and
// Paste included; a new edit after Undo forgets what Redo would have given.
TEST(DesktopUndo, OneHistoryForThePanelTheSequencerAndCopyAndPaste) {
    Undo u;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&u.panel));
    u.showSequencer();
    TForm3& f3 = u.k.Form3;
    // The store hands a replaced sequence over whole: read it afresh each time.
    const auto d = [&]() -> const SeqData& { return u.k.store.ui(); };
    EXPECT_FALSE(u.panel.menuItem("Undo1")->isEnabled());
    EXPECT_EQ(u.panel.menuItem("Undo1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(u.panel.menuItem("Redo1")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));

    const int32_t volume = u.form().MMWheel(25).Value();
    QTest::mouseClick(u.panel.knob(25), Qt::LeftButton);
    QTest::keyClick(u.panel.knob(25), Qt::Key_Down);                                // 1: the panel
    QTest::mouseClick(u.seq.view<QWidget>(kStepColumnNames[0].stretch), Qt::LeftButton);  // 2: a step
    EXPECT_TRUE(u.panel.menuItem("Undo1")->isEnabled());
    const uint8_t play3 = d().SeqPlay[2][0];
    f3.Copy1Click();  // 3: phrase 1 copied ...
    u.seq.OnChange();
    QTest::mouseClick(u.seq.view<QWidget>(kPhraseButtonNames[2]), Qt::LeftButton);
    ASSERT_EQ(f3.shownPhrase(), 3);
    QTest::mouseClick(u.seq.view<QWidget>(kStepColumnNames[0].play), Qt::LeftButton);  // 4: phrase 3's step
    f3.Paste1Click();  // 5: ... and pasted over phrase 3
    u.seq.OnChange();
    EXPECT_EQ(int{d().SeqStretch[2][0]}, int{d().SeqStretch[0][0]});

    u.undo();  // 5: the paste
    EXPECT_EQ(int{d().SeqPlay[2][0]}, play3 ? 0 : 1);
    EXPECT_EQ(int{d().SeqStretch[2][0]}, 0);
    EXPECT_EQ(f3.shownPhrase(), 3) << "the undone edit stays in sight";
    u.undo();  // 4
    EXPECT_EQ(int{d().SeqPlay[2][0]}, int{play3});
    u.undo();  // 3: Copy took a clip; Undo gives the old one back
    u.undo();  // 2
    EXPECT_EQ(int{d().SeqStretch[0][0]}, 0);
    EXPECT_EQ(u.form().MMWheel(25).Value(), volume - u.panel.knob(25)->step());
    u.undo();  // 1
    EXPECT_EQ(u.form().MMWheel(25).Value(), volume);
    EXPECT_FALSE(u.panel.menuItem("Undo1")->isEnabled());
    u.undo();  // nothing more: nothing happens
    EXPECT_EQ(u.form().MMWheel(25).Value(), volume);

    u.redo();
    u.redo();
    EXPECT_EQ(int{d().SeqStretch[0][0]}, 1);
    EXPECT_TRUE(u.panel.menuItem("Redo1")->isEnabled());
    // A new edit: Redo has nothing left to give.
    QTest::keyClick(u.panel.knob(25), Qt::Key_Up);
    EXPECT_FALSE(u.panel.menuItem("Redo1")->isEnabled());
    const int32_t now = u.form().MMWheel(25).Value();
    u.redo();
    EXPECT_EQ(u.form().MMWheel(25).Value(), now);
    EXPECT_EQ(int{d().SeqStretch[0][0]}, 1);
    // The menu items do what the keys do, from the sequencer window too.
    u.panel.menuItem("Undo1")->trigger();
    EXPECT_EQ(u.form().MMWheel(25).Value(), volume - u.panel.knob(25)->step());
    QTest::keyClick(u.seq.windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(int{d().SeqStretch[0][0]}, 0);
}

// The display names the knob an Undo moved back, and keeps its line when none moved.
TEST(DesktopUndo, TheDisplaySaysWhatCameBack) {
    Undo u;
    kit::Knob& cutoff = *u.panel.knob(19);
    const std::string before = knobMessage(19, u.form().MMWheel(19).Value(), u.engine());
    QTest::mouseClick(&cutoff, Qt::LeftButton);
    QTest::keyClick(&cutoff, Qt::Key_Down);
    u.undo();
    EXPECT_EQ(u.form().MMLEDLABEL1.Caption(), before);
    u.form().show("SOMETHING ELSE");
    QTest::mouseClick(u.panel.findChild<QWidget*>("LEDButton17"), Qt::LeftButton);
    u.form().show("AFTER THE CLICK");
    u.undo();
    EXPECT_EQ(u.form().MMLEDLABEL1.Caption(), "AFTER THE CLICK");
}

}  // namespace
}  // namespace korvane
