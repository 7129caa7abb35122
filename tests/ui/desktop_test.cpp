// The desktop application as a user meets it: start-up, the panel's controls, the test note, the
// Play switch, the file dialogs, help, and the ways out.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMenuBar>
#include <QWindow>
#include <filesystem>

#include "controls/PanelLayout.h"
#include "engine/Envelope.h"
#include "tests/ui/DesktopFixture.h"
#include "ui/Application.h"
#include "ui/HelpWindow.h"
#include "ui/QtFileDialog.h"
#include "ui/kit/Caption.h"
#include "ui/kit/Selector.h"

namespace korvane {
namespace {

using testing::whenModal;

// The fixture's constructor has already called start(), so only the start-up window exists here
// and the rest is made later from the event loop.
TEST(DesktopTest, NoPanelBeforeOkAndOkOnlyOnceEveryWindowExists) {
    testing::Desktop d;
    ui::Splash& splash = d.app->splash();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
    EXPECT_EQ(splash.windowTitle(), "Korvane");
    EXPECT_EQ(splash.size(), QSize(442, 183));
    // Waiting for the window to be exposed runs the event loop, so these three checks hold only
    // while the start-up work comes later than the first showing of the window.
    EXPECT_FALSE(splash.okButton().isEnabled());
    EXPECT_EQ(d.app->instrument(), nullptr);
    EXPECT_EQ(d.app->frontPanel(), nullptr);

    ASSERT_TRUE(QTest::qWaitFor([&] { return splash.okButton().isEnabled(); }, 5000));
    // An enabled OK promises that both objects exist. The fixture's started() depends on it: it
    // dereferences frontPanel() straight after the click.
    ASSERT_NE(d.app->instrument(), nullptr);
    ASSERT_NE(d.app->frontPanel(), nullptr);
    EXPECT_FALSE(d.app->frontPanel()->isVisible());  // pressing nothing shows nothing
    EXPECT_TRUE(splash.isVisible());

    // The button is enabled by now, so started() goes straight on to press it.
    ui::FrontPanel& panel = d.started();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_FALSE(splash.isVisible());
    EXPECT_EQ(panel.windowTitle(), "Korvane V3.0");
    EXPECT_EQ(panel.centralWidget()->size(), QSize(518, 410));
    // The menu bar's height depends on the style and font, so it is measured and added to the 410
    // pixels of the panel proper.
    EXPECT_EQ(panel.size(), QSize(518, 410 + panel.menuBar()->height()));
    EXPECT_EQ(panel.display()->shownText().trimmed(), "KORVANE V3.0");
    EXPECT_EQ(panel.statusLine()->text(), "DSP Usage : 0%");
    EXPECT_TRUE(d.errors.empty());
}

TEST(DesktopTest, EverySectionSitsWhereThePanelTableSays) {
    testing::Desktop d;
    ui::FrontPanel& panel = d.started();
    // The index into kPanelSections is also the number that section() takes, so the order of the
    // table matters. Sections count from 0, knobs from 1.
    for (size_t i = 0; i < std::size(kPanelSections); ++i) {
        const PanelSection& s = kPanelSections[i];
        EXPECT_EQ(panel.section(static_cast<int>(i))->geometry(), QRect(s.left, s.top, s.width, s.height)) << s.title;
        EXPECT_EQ(panel.section(static_cast<int>(i))->title(), s.title);
    }
    // Every knob is drawn, inside its section.
    for (int n = 1; n <= kWheelCount; ++n) {
        kit::Knob* k = panel.knob(n);
        ASSERT_NE(k, nullptr) << n;
        // A widget's geometry() is in its parent's coordinates and the parent's rect() starts at
        // 0,0, so the two can be compared directly.
        EXPECT_TRUE(k->parentWidget()->rect().contains(k->geometry())) << n;
    }
    // Counting from 0, this is the eleventh entry of the table.
    EXPECT_EQ(panel.display()->parentWidget(), panel.section(10));
}

TEST(DesktopTest, TurningAKnobByMouseOrKeysChangesTheModelAndTheDisplay) {
    testing::Desktop d;
    ui::FrontPanel& panel = d.started();
    kit::Knob& cutoff = *panel.knob(19);
    // The knob starts at 999 and one Down takes off 9, which leaves 990 and shows as 99%. Home
    // goes to the low end.
    QTest::keyClick(&cutoff, Qt::Key_Down);
    EXPECT_EQ(d.form().MMWheel(19).Value(), 999 - 9);
    EXPECT_EQ(panel.display()->shownText().trimmed(), "FILTER CUTOFF : 99%");
    QTest::keyClick(&cutoff, Qt::Key_Home);
    EXPECT_EQ(panel.display()->shownText().trimmed(), "FILTER CUTOFF : 0%");

    // Dragging up by one dragSpan() takes the octave from 0 to 3. The engine holds the resulting
    // factor, 2 to the power 3, which is exactly 8 in a float.
    kit::Knob& octave = *panel.knob(1);
    QTest::mousePress(&octave, Qt::LeftButton, Qt::NoModifier, QPoint(12, 12));
    QTest::mouseMove(&octave, QPoint(12, 12 - octave.dragSpan()));
    QTest::mouseRelease(&octave, Qt::LeftButton, Qt::NoModifier, QPoint(12, 12 - octave.dragSpan()));
    EXPECT_EQ(d.form().MMWheel(1).Value(), 3);
    EXPECT_EQ(d.engine().Osc1OctaveMul.load(), 8.0f);
    EXPECT_EQ(panel.display()->shownText().trimmed(), "OSC1 TUNING : +3 OCTAVES");
}

TEST(DesktopTest, ACaptionClickShowsItsKnobsMessageAgain) {
    testing::Desktop d;
    ui::FrontPanel& panel = d.started();
    // Widgets are found by object name. The type has to match as well, or findChild returns null.
    auto* caption = panel.findChild<kit::Caption*>("Label2");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), "Octave");
    QTest::mouseClick(caption, Qt::LeftButton);
    // +0 is the value the knob starts with: the click shows the message but turns nothing.
    EXPECT_EQ(panel.display()->shownText().trimmed(), "OSC1 TUNING : +0 OCTAVES");
    // "Distort" shows the volume message.
    QTest::mouseClick(panel.findChild<kit::Caption*>("Label38"), Qt::LeftButton);
    EXPECT_EQ(panel.display()->shownText().trimmed(), "VOLUME  :50%");
}

TEST(DesktopTest, TheTestNotePlaysWhileAButtonIsDownOnTheGlobalSectionAndAKeyUpReleasesIt) {
    testing::Desktop d;
    ui::FrontPanel& panel = d.started();
    QWidget* global = panel.findChild<QWidget*>("ScrewPanel10");
    ASSERT_NE(global, nullptr);
    Engine& e = d.engine();
    // A right button on the background, away from every control.
    QTest::mousePress(global, Qt::RightButton, Qt::NoModifier, QPoint(300, 20));
    // QTest delivers the press before it returns, so the engine can be read at once, without a
    // wait.
    EXPECT_EQ(e.Osc1Freq, 440.0L);
    EXPECT_EQ(e.VolEnvStage, kAttack);
    QTest::mouseRelease(global, Qt::RightButton, Qt::NoModifier, QPoint(300, 20));
    EXPECT_EQ(e.VolEnvStage, kRelease);

    // A press on the display plays nothing.
    e.Osc1Freq = 0;
    QTest::mousePress(panel.display(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(panel.display(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // The zero written before the press is still there; a note would have replaced it with 440.
    // The envelope stage could not tell, because it was kRelease beforehand and a short note would
    // leave it at kRelease again.
    EXPECT_EQ(e.Osc1Freq, 0.0L);

    // Any key released in the window releases the note: here the arrow that turns a knob.
    QTest::mousePress(global, Qt::LeftButton, Qt::NoModifier, QPoint(300, 20));
    ASSERT_EQ(e.VolEnvStage, kAttack);
    // The key goes to the window, which passes it to the widget with the focus, so the knob must
    // have the focus first.
    panel.knob(25)->setFocus();
    QTest::keyPress(panel.windowHandle(), Qt::Key_Up);
    // The press turns the knob but leaves the note sounding; only the key coming up releases it.
    EXPECT_EQ(e.VolEnvStage, kAttack);
    QTest::keyRelease(panel.windowHandle(), Qt::Key_Up);
    EXPECT_EQ(e.VolEnvStage, kRelease);
    // One Up adds 327 to the starting 16384, which gives 16711.
    EXPECT_EQ(d.form().MMWheel(25).Value(), 16384 + 327);
    // The button has been down since before the key was pressed. It is let go so that no press is
    // left pending when the windows are destroyed.
    QTest::mouseRelease(global, Qt::LeftButton, Qt::NoModifier, QPoint(300, 20));
}

TEST(DesktopTest, ThePlaySwitchStartsAndStopsTheStream) {
    testing::Desktop d(true, false, true);  // the real stream, on the null device
    ui::FrontPanel& panel = d.started();
    QWidget* play = panel.findChild<QWidget*>("LEDButton4");
    ASSERT_NE(play, nullptr);
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_TRUE(d.output->running());
    // This cast is valid only because the fixture was built with nullDevice set. With the default
    // WatchedOutput the object would be of another type and the behaviour undefined.
    auto& stream = static_cast<WaveOut&>(*d.output);
    // It plays in real time: the null device takes buffers as the clock goes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stream.buffersPlayed() > 5; }, 3000));
    EXPECT_TRUE(d.form().LEDButton4.StateOn());
    // The switch on Form3 follows the one on the panel.
    EXPECT_TRUE(d.app->instrument()->Form3.LEDButton20.StateOn());
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_FALSE(d.output->running());
    EXPECT_FALSE(d.form().LEDButton4.StateOn());
    // Stopping also clears the meter, so no last reading stays on show.
    EXPECT_EQ(d.form().MMDSPMeter1.reading(), 0);
}

TEST(DesktopTest, TheSharedDialogsCarryEachCommandsTitleFiltersAndFolder) {
    testing::Desktop d;
    ui::FrontPanel& panel = d.started();
    // The contents do not matter, because each dialog in this test is cancelled and no file is
    // loaded.
    testing::writeText(d.dir.path("bass.KVP"), "x");
    testing::writeText(d.dir.path("notes.txt"), "x");

    struct Seen {
        QString title, folder;
        QStringList filters, shown, files;
        QString suffix;
        bool save = false;
    } seen;
    // The answer has to be arranged before the menu item is triggered: trigger() does not return
    // until the dialog has closed. That also makes it sound to capture seen by reference.
    whenModal<QFileDialog>([&](QFileDialog* f) {
        seen.title = f->windowTitle();
        seen.folder = f->directory().absolutePath();
        seen.filters = f->nameFilters();
        seen.suffix = f->defaultSuffix();
        seen.save = f->acceptMode() == QFileDialog::AcceptSave;
        seen.files = f->selectedFiles();
        // Closing the dialog lets trigger() return; until then the checks below cannot run.
        f->reject();
    });
    panel.menuItem("Patchkvp2")->trigger();
    EXPECT_EQ(seen.title, "Korvane - save patch");
    EXPECT_TRUE(seen.save);
    EXPECT_EQ(seen.folder, QString::fromStdString(d.dir.dir));
    EXPECT_EQ(seen.suffix, "KVP");
    ASSERT_EQ(seen.filters.size(), 2);
    // Qt folds the description's double space into one.
    EXPECT_EQ(ui::shownFilterName(seen.filters[0]), QString("Korvane Patch  (*.kvp)").simplified());
    EXPECT_EQ(ui::shownFilterName(seen.filters[1]), "All files (*.*)");
    ASSERT_EQ(seen.files.size(), 1);
    // The first name, with the extension the save will give it.
    EXPECT_EQ(seen.files[0], QString::fromStdString(d.dir.path("kv.KVP")));

    // whenModal answers one window and then deletes its timer, so each dialog needs a call of its
    // own.
    whenModal<QFileDialog>([&](QFileDialog* f) {
        seen.title = f->windowTitle();
        seen.save = f->acceptMode() == QFileDialog::AcceptSave;
        seen.filters = f->nameFilters();
        f->reject();
    });
    panel.menuItem("Bothkvb1")->trigger();
    EXPECT_EQ(seen.title, "Korvane - load patch andsequencer data");
    // The save dialog left this true, so false here comes from the second dialog.
    EXPECT_FALSE(seen.save);
    EXPECT_EQ(ui::shownFilterName(seen.filters[0]), "Korvane state file (*.kvb)");

    // The patch's open dialog lists bass.KVP under "*.kvp", whatever the case, and hides notes.txt.
    QStringList listed;
    whenModal<QFileDialog>([&](QFileDialog* f) {
        auto* model = f->findChild<QFileSystemModel*>();
        if (model != nullptr) {
            const QModelIndex root = model->index(QString::fromStdString(d.dir.dir));
            // QFileSystemModel reads a folder in the background and its rows arrive later, so the
            // list is read only once it has some.
            EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount(root) > 0; }, 3000));
            for (int r = 0; r < model->rowCount(root); ++r) listed << model->index(r, 0, root).data().toString();
        }
        f->reject();
    });
    panel.menuItem("Patchkvp1")->trigger();
    // The folder also holds Korvane3.INI, written by the fixture, so the filter has two files to
    // hide. If no model was found, the list is empty and this check fails.
    EXPECT_EQ(listed, QStringList{"bass.KVP"});
    EXPECT_TRUE(d.told.empty());  // a cancel tells nothing
}

TEST(DesktopTest, AFailedSaveShowsAMessage) {
    // With captureMessages false the application keeps its own Tell, so a real message box opens
    // and can be read.
    testing::Desktop d(false);
    ui::FrontPanel& panel = d.started();
    const std::string folder = d.dir.path("gone");
    std::filesystem::create_directory(folder);
    QString message;
    whenModal<QFileDialog>([&](QFileDialog* f) {
        f->setDirectory(QString::fromStdString(folder));
        auto* name = f->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText("bass.kvp");
        // Arranged before the file dialog is accepted, because the box opens once that dialog has
        // closed. Until then this timer finds a window of another type and tries again, up to 250
        // times at 20 ms, about 5 seconds.
        whenModal<QMessageBox>([&](QMessageBox* box) {
            message = box->text();
            box->accept();
        });
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog*>(f)->accept();
        // The folder goes before the file is written.
        std::filesystem::remove(folder);
    });
    panel.menuItem("Patchkvp2")->trigger();
    EXPECT_EQ(message, QString::fromStdString("Could not write " + folder + "/bass.kvp.\nNothing was saved."));
}

TEST(DesktopTest, HelpShowsTheManualBesideTheProgramOrSaysItIsMissing) {
    testing::Desktop d;
    ui::FrontPanel& panel = d.started();
    // Points the search for the manual at the test's own folder. Only the path is used, so no
    // program needs to exist there.
    d.app->commands()->ExecutablePath = [&] { return d.dir.path("korvane"); };
    panel.menuItem("Help2")->trigger();
    ASSERT_EQ(d.told.size(), 1u);
    EXPECT_NE(d.told[0].find("Korvane.HLP"), std::string::npos);
    testing::writeText(d.dir.path("Korvane.HLP"), "<html><body><h1><a name=\"contents\"></a>Contents</h1></body></html>");
    // The same command now finds the file: the earlier miss is not remembered.
    panel.menuItem("Help2")->trigger();
    ASSERT_NE(d.app->helpWindow(), nullptr);
    EXPECT_TRUE(d.app->helpWindow()->isVisible());
    EXPECT_TRUE(d.app->helpWindow()->browser().toPlainText().contains("Contents"));
}

TEST(DesktopTest, AboutShowsTheStartUpWindowWithoutItsInitialisingLineAndOkHidesIt) {
    testing::Desktop d;
    ui::FrontPanel& panel = d.started();
    panel.menuItem("About1")->trigger();
    EXPECT_TRUE(d.app->splash().isVisible());
    // Form6 holds the state behind the start-up window; the flag is off when that window serves as
    // the About box.
    EXPECT_FALSE(d.app->Form6.InitialisingVisible);
    // This is the button that opened the panel at start-up; now it only hides its own window.
    QTest::mouseClick(&d.app->splash().okButton(), Qt::LeftButton);
    EXPECT_FALSE(d.app->splash().isVisible());
    EXPECT_TRUE(panel.isVisible());
}

TEST(DesktopTest, ExitAndClosingThePanelEndTheApplicationWithTheStreamStopped) {
    {
        // Each way out gets a desktop of its own, since an application that has ended cannot show
        // the other way. The braces destroy the first before the second starts.
        testing::Desktop d;
        ui::FrontPanel& panel = d.started();
        QTest::mouseClick(panel.findChild<QWidget*>("LEDButton4"), Qt::LeftButton);
        ASSERT_TRUE(d.output->running());
        panel.menuItem("Exit1")->trigger();
        EXPECT_TRUE(d.app->ended());
        // Exit only marks the application as ended; the stream is closed later, by shutdown().
        EXPECT_TRUE(d.output->running());  // until the panel is destroyed
        d.app->shutdown();  // what main() does once the loop has ended
        // Closing sets this flag in the fixture. The stream itself went with the instrument, so
        // d.output must not be used after shutdown().
        EXPECT_TRUE(d.closedStopped);
        EXPECT_EQ(d.app->instrument(), nullptr);
    }
    {
        testing::Desktop d;
        ui::FrontPanel& panel = d.started();
        QTest::mouseClick(panel.findChild<QWidget*>("LEDButton4"), Qt::LeftButton);
        ASSERT_TRUE(d.output->running());
        panel.close();
        // Closing the panel stops the stream at once. No shutdown() has run yet, so the stream
        // still exists and can be asked.
        EXPECT_FALSE(d.output->running());
        EXPECT_TRUE(d.app->ended());
        EXPECT_FALSE(d.app->splash().isVisible());
    }
}

TEST(DesktopTest, MidiNotesReachTheEngineOnTheWindowThread) {
    testing::Desktop d;
    d.started();
    // The port is open because the fixture's settings text turns MIDI input on; by default it is
    // disabled.
    ASSERT_EQ(d.midi->openDevice, "Keys");
    Engine& e = d.engine();
    // 0x90 is note on for channel 1, 69 the A above middle C, 100 the velocity. The 0x80 message
    // further down is the matching note off.
    ASSERT_TRUE(d.midi->send({0x90, 69, 100}));
    // The note reaches the engine through the event loop, so the test has to keep that loop
    // running until it arrives. A check straight after send() could come too early.
    EXPECT_TRUE(QTest::qWaitFor([&] { return e.VolEnvStage == kAttack && e.Osc1Freq > 100.0L; }, 3000))
        << double(e.Osc1Freq) << " stage " << int(e.VolEnvStage) << " " << d.app->instrument()->midi.Edit1;
    ASSERT_TRUE(d.midi->send({0x80, 69, 0}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return e.VolEnvStage == kRelease; }, 3000));
}

TEST(DesktopTest, AMidiDeviceThatCannotBeOpenedIsShownOnceTheWindowsAreUp) {
    // The second argument makes the test port refuse to open.
    testing::Desktop d(true, true);
    d.started();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !d.errors.empty(); }, 3000));
    // The failure is reported once, and through ShowError, not Tell.
    ASSERT_EQ(d.errors.size(), 1u);
    EXPECT_EQ(d.errors[0], "MIDI input device Keys cannot be opened");
}

TEST(DesktopTest, ASelectorTurnsGreyWithTheFocusAndItsChoiceIsStored) {
    testing::Desktop d;
    ui::FrontPanel& panel = d.started();
    auto* sel = panel.findChild<kit::Selector*>("ComboBox8");
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(sel->currentText(), "None");
    EXPECT_EQ(sel->count(), 6);
    sel->setFocus(Qt::TabFocusReason);
    // The colour is checked twice, in the form's model and in the style of the widget: 128 is
    // 0x80, hence #808080.
    EXPECT_EQ(d.form().comboBox(8).Color, kGray128);
    EXPECT_TRUE(sel->styleSheet().contains("#808080"));
    const std::string shown = d.form().MMLEDLABEL1.Caption();
    sel->activated(4);  // "OSC2", as the list reports a user's choice
    // The engine gets a source number, not the position in the list: entry 4 stands for source 11.
    EXPECT_EQ(d.engine().RingModSource.load(), 11);
    // Unlike turning a knob, choosing from a list leaves the text on the display as it was.
    EXPECT_EQ(d.form().MMLEDLABEL1.Caption(), shown);
    // Moving the focus to another control is what turns the selector black again.
    panel.knob(25)->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(d.form().comboBox(8).Color, kBlack);
}

TEST(DesktopTest, TheErrorHandlerShowsAComponentsErrorAndTheApplicationGoesOn) {
    // The cast relies on the test program having created a ui::Application, not a plain
    // QApplication.
    auto* app = static_cast<ui::Application*>(QApplication::instance());
    std::vector<std::string> shown;
    // The application object outlives this test, and the replacement handler refers to the local
    // list, so the old handler must be put back before the test returns.
    const auto keep = app->ShowException;
    app->ShowException = [&](const std::string& m) { shown.push_back(m); };
    // The throw comes from a timer so that it happens while the event loop delivers an event,
    // which is where the handler catches it. Thrown here directly it would just end the test.
    QTimer::singleShot(0, [] { throw std::runtime_error("WaveOutOpen: no sound device"); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.empty(); }, 3000));
    app->ShowException = keep;
    EXPECT_EQ(shown, (std::vector<std::string>{"WaveOutOpen: no sound device"}));
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

TEST(DesktopTest, TheStreamIsWatchedOnWhileItsNoticeIsOnScreen) {
    // A stream that tells once of a device gone and counts the panel timer's looks at it: a
    // stream that connects again at one of those looks must not wait for the box to be closed.
    struct Lost : OfflineOutput {
        using OfflineOutput::OfflineOutput;
        // The first look gets the message and later ones an empty string, so one box opens while
        // looks goes on counting.
        std::string notice() override { return ++looks == 1 ? "The sound device went away" : ""; }
        int looks = 0;
    };
    Lost* out = nullptr;
    testing::TempDir dir;
    // Built without the fixture, because the stream must be a Lost. Tell is left alone, so the
    // notice opens a real message box.
    ui::Desktop app(
        [&](Engine& e, DspMeter&) {
            auto o = std::make_unique<Lost>(e);
            out = o.get();
            return o;
        },
        [&] {
            Instrument::Environment env;
            env.dialogFolder = dir.dir;
            env.settingsPath = dir.path("Korvane3.INI");
            return env;
        });
    app.start();
    QPushButton& ok = app.splash().okButton();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ok.isEnabled(); }, 5000));
    // -1 means that the box has not been answered yet; 0 would be a real result, namely that no
    // look happened.
    int looksWhileShown = -1;
    QString text;
    whenModal<QMessageBox>([&](QMessageBox* box) {
        text = box->text();
        // Looks made before the box was answered do not count, so only the difference is kept.
        const int before = out->looks;
        // qWait runs the event loop while the box stays open, which gives the panel's timer the
        // chance to fire.
        QTest::qWait(4 * TForm1::kDspTimerIntervalMs);
        looksWhileShown = out->looks - before;
        box->accept();
    });
    QTest::mouseClick(&ok, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return looksWhileShown >= 0; }, 10000));
    EXPECT_EQ(text, "The sound device went away");
    // Four intervals have passed but two looks are enough, which leaves room for late ticks on a
    // busy machine.
    EXPECT_GE(looksWhileShown, 2);
    app.shutdown();
}

}  // namespace
}  // namespace korvane
