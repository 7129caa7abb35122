// The sequencer window, the setup dialog and the recording dialog as a user drives them with the
// mouse and keys, over the instrument the desktop application creates.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>

#include "tests/ui/DesktopFixture.h"
#include "ui/RecordingDialog.h"
#include "ui/SequencerWindow.h"
#include "ui/SetupDialog.h"

namespace korvane {
namespace {

using testing::whenModal;

// Drives the sequencer, setup and recording windows of a running application and follows an input
// from the widget to the form's model behind it, and on to the store, settings, engine or file.
// The application is started by the first member initialiser, so panel has to stay ahead of k,
// form3 and seq, which are looked up in the started application. Controls are found by object
// name. Sequencer steps are run by calling the clock's timer method directly, without waiting for
// the tempo; poll() then brings the form and the widgets up to date.
struct Windows : testing::Desktop {
    ui::FrontPanel& panel = started();
    Instrument& k = *app->instrument();
    TForm3& form3 = k.Form3;
    ui::SequencerWindow& seq = *app->sequencerWindow();

    // The main window's "Show" switch, clicked as a user would.
    void showSequencer() {
        // The switch toggles, so the window has to be hidden beforehand. A failed ASSERT in the
        // wait leaves this helper alone, and the calling test goes on.
        QTest::mouseClick(panel.findChild<QWidget*>("LEDButton3"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&seq));
    }
    // Finds a control of the sequencer window by name and type. ASSERT cannot be used in a
    // function that returns a value, so a missing control is reported here and the null pointer
    // still goes back to the caller.
    template <class View = QWidget>
    View* in(const char* name) {
        View* v = seq.view<View>(name);
        EXPECT_NE(v, nullptr) << name;
        return v;
    }
    // The tick's changes, as the window's timer shows them.
    void poll() {
        // The form takes over the tick's changes before the widgets are synced from it; in the
        // other order they would show the state from before the tick.
        form3.poll();
        seq.syncAll();
    }
    // Looks up the table entry whose frequency the engine's second oscillator holds, or gives -1
    // when there is none. The exact comparison works as long as the engine holds the table's value
    // unaltered.
    int playedIndex() const {
        for (int i = NoteTable::kFirst; i <= NoteTable::kLast; ++i)
            if (k.notes.entry(i) == k.engine.Osc2Freq) return i;
        return -1;
    }
};

TEST(SequencerWindowTest, ShownFromThePanelWithItsCaptionSizeAndEveryControl) {
    Windows w;
    EXPECT_FALSE(w.seq.isVisible());
    w.showSequencer();
    EXPECT_EQ(w.seq.windowTitle(), "Korvane Step Sequencer");
    EXPECT_TRUE(w.seq.windowFlags() & Qt::Tool);
    EXPECT_EQ(w.seq.size(), QSize(ui::SequencerWindow::kClientWidth, ui::SequencerWindow::kClientHeight));
    // Every control of every column, inside the window.
    for (int n = 1; n <= kSteps; ++n) {
        // Steps count from 1 on the form and from 0 in the tables, hence n - 1.
        const StepColumnNames& c = kStepColumnNames[n - 1];
        for (const char* name : {c.slider, c.noteDisplay, c.wheel, c.octaveDisplay, c.play, c.stretch, c.led,
                                 kPhraseButtonNames[n - 1]}) {
            QWidget* v = w.in(name);
            ASSERT_NE(v, nullptr);
            // The corner is mapped into window coordinates first, since a widget's own rectangle
            // starts at (0, 0).
            EXPECT_TRUE(w.seq.rect().contains(v->mapTo(&w.seq, v->rect().bottomRight()))) << name;
        }
    }
    EXPECT_EQ(w.in<QLineEdit>("Edit1")->text(), "C4");
    EXPECT_EQ(w.in<QLineEdit>("Edit32")->text(), "+0");
    // Three cells aligned to the right, so a two-digit number is shown with a leading space.
    EXPECT_EQ(w.in<kit::LedSpin>("MMledspin2")->shownText(), " 16");
    EXPECT_EQ(w.in<kit::LedSpin>("MMLedspin1")->shownText(), "120");
    EXPECT_TRUE(w.form().LEDButton3.StateOn());
}

// Made larger, the window gives the room to the columns and the sliders; it cannot be made
// smaller than the controls need.
TEST(SequencerWindowTest, ResizedTheLayoutUsesTheRoomAndNeverClipsTheControls) {
    Windows w;
    w.showSequencer();
    QWidget* gate = w.in("GateSlider1");
    QWidget* tempo = w.in("MMLedspin1");
    QWidget* first = w.in(kStepColumnNames[0].slider);
    QWidget* last = w.in(kStepColumnNames[kSteps - 1].slider);
    QWidget* stretch = w.in(kStepColumnNames[kSteps - 1].stretch);
    // Copies, because the resizes below move the widgets and both the grown and the restored
    // layout are compared with these.
    const QRect gate0 = gate->geometry(), tempo0 = tempo->geometry(), first0 = first->geometry(),
                last0 = last->geometry(), stretch0 = stretch->geometry();

    w.seq.resize(ui::SequencerWindow::kClientWidth + 160, ui::SequencerWindow::kClientHeight + 100);
    EXPECT_EQ(w.seq.findChild<QWidget*>("ScrewPanel1")->size(), w.seq.size());
    EXPECT_EQ(first->pos(), first0.topLeft());
    EXPECT_EQ(first->height(), first0.height() + 100);
    // With 16 steps a column gets 10 of the 160 extra pixels. The last one has 15 columns before
    // it and moves by 15 * 160 / 16 = 150, while the first stays in place.
    EXPECT_EQ(last->x(), last0.x() + 15 * 160 / kSteps);  // the columns spread out
    // The gate slider keeps its distance from the right edge and takes the extra height. The tempo
    // display moves without growing, and the stretch switch goes down by the 100 pixels the step
    // sliders gained.
    EXPECT_EQ(gate->geometry(), gate0.translated(160, 0).adjusted(0, 0, 0, 100));
    EXPECT_EQ(tempo->geometry(), tempo0.translated(160, 0));
    EXPECT_EQ(stretch->y(), stretch0.y() + 100);
    EXPECT_TRUE(w.seq.rect().contains(stretch->geometry()));

    // Smaller than the minimum both ways, so the window stops at its client size. The geometries
    // then equal the saved ones, which means the layout has to follow from the window's size
    // alone; moves added up from one resize to the next could drift.
    w.seq.resize(200, 100);
    EXPECT_EQ(w.seq.size(), QSize(ui::SequencerWindow::kClientWidth, ui::SequencerWindow::kClientHeight));
    for (QWidget* v : {gate, tempo, first, last, stretch}) EXPECT_TRUE(w.seq.rect().contains(v->geometry()));
    EXPECT_EQ(gate->geometry(), gate0);
    EXPECT_EQ(last->geometry(), last0);
}

TEST(SequencerWindowTest, AStepEditedWithTheMouseWritesTheStoreAndTheNextTickPlaysIt) {
    Windows w;
    w.showSequencer();
    auto* slider = w.in<kit::Slider>("MMSlider5");
    // The same offset of 4 is used for the press and the move, so the pointer travels exactly the
    // distance between positions 19 and 20.
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, QPoint(8, slider->thumbTop(19) + 4));
    QTest::mouseMove(slider, QPoint(8, slider->thumbTop(20) + 4));
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(8, slider->thumbTop(20) + 4));
    // Both indexes count from 0: phrase 1, step 5. Position 13 reads C4, so 20 is seven semitones
    // higher, G4.
    EXPECT_EQ(w.k.store.ui().SeqNote[0][4], 20);
    EXPECT_EQ(w.in<QLineEdit>("Edit5")->text(), "G4");
    QTest::keyClick(slider, Qt::Key_Up);  // a hundredth of 36 positions: one
    EXPECT_EQ(w.k.store.ui().SeqNote[0][4], 21);
    EXPECT_EQ(w.in<QLineEdit>("Edit5")->text(), "G#4");

    auto* wheel = w.in<kit::Knob>("MMWheel5");
    QTest::keyClick(wheel, Qt::Key_End);
    EXPECT_EQ(w.in<QLineEdit>("Edit28")->text(), "+2");
    // The store does not hold the displayed number: +2 is kept as 5.
    EXPECT_EQ(w.k.store.ui().SeqOctave[0][4], 5);

    QTest::mouseClick(w.in("MMspeedButton34"), Qt::LeftButton);
    EXPECT_EQ(w.k.store.ui().SeqPlay[0][4], 0);
    // Pressed a second time to turn the step back on, so that the tick further down has a note to
    // play.
    QTest::mouseClick(w.in("MMspeedButton34"), Qt::LeftButton);
    EXPECT_EQ(w.k.store.ui().SeqPlay[0][4], 1);
    QTest::mouseClick(w.in("LEDButton25"), Qt::LeftButton);
    EXPECT_EQ(w.k.store.ui().SeqStretch[0][4], 1);

    // CurStep counts from 1, so 5 is the step edited above at index 4. Setting it directly saves
    // running the four steps before it.
    w.k.store.CurStep = 5;
    w.k.clock.MMHiTimer1Timer();
    // The edited note and octave both take part: 21 + 12 * 2 + 61 = 106. An edit that stopped at
    // the widget or the form would leave another entry sounding.
    EXPECT_EQ(w.playedIndex(), 21 + 12 * 2 + 61);
    w.poll();
    // Lime marks the step that was just played; it is checked after poll() because the tick's
    // result reaches the form there.
    EXPECT_EQ(w.form3.column(5).MMLED.Color, kLime);
}

TEST(SequencerWindowTest, PhraseButtonsQueueWhilePlayingAndSwitchWhileStopped) {
    Windows w;
    w.showSequencer();
    // Stopped: phrase 3 at once, red; phrase 1 dark.
    QTest::mouseClick(w.in("LEDButton6"), Qt::LeftButton);
    // In this row the button's number is the phrase plus 3, so LEDButton6 is phrase 3. While
    // stopped there is no pass to wait for, and the current and the shown phrase change together.
    EXPECT_EQ(w.k.store.CurPhrase, 3);
    EXPECT_EQ(w.form3.shownPhrase(), 3);
    EXPECT_TRUE(w.form3.phraseButton(3).StateOn());
    EXPECT_EQ(w.form3.phraseButton(3).ColorOn(), kRed);
    EXPECT_FALSE(w.form3.phraseButton(1).StateOn());

    // Playing: phrase 5 queued aqua, then 7 instead; the pass's end makes 7 current and red.
    QTest::mouseClick(w.in("LEDButton20"), Qt::LeftButton);
    ASSERT_TRUE(w.output->running());
    EXPECT_TRUE(w.form().LEDButton4.StateOn());
    QTest::mouseClick(w.in("LEDButton8"), Qt::LeftButton);
    EXPECT_EQ(w.form3.phraseButton(5).ColorOn(), kAqua);
    EXPECT_TRUE(w.form3.phraseButton(5).StateOn());
    QTest::mouseClick(w.in("LEDButton10"), Qt::LeftButton);
    EXPECT_FALSE(w.form3.phraseButton(5).StateOn());
    EXPECT_EQ(w.form3.phraseButton(7).ColorOn(), kAqua);
    // Queuing leaves the current phrase alone. There is room for one queued phrase, so choosing 7
    // turns the lamp of 5 off again.
    EXPECT_EQ(w.k.store.CurPhrase, 3);
    // Sixteen ticks are enough to finish the pass of phrase 3, and the queued phrase takes over at
    // its end.
    for (int i = 0; i < kSteps; ++i) w.k.clock.MMHiTimer1Timer();
    w.poll();
    EXPECT_EQ(w.k.store.CurPhrase, 7);
    EXPECT_EQ(w.form3.shownPhrase(), 7);
    EXPECT_EQ(w.form3.phraseButton(7).ColorOn(), kRed);
    EXPECT_TRUE(w.form3.phraseButton(7).StateOn());
    EXPECT_FALSE(w.form3.phraseButton(3).StateOn());
}

TEST(SequencerWindowTest, CopyAndPasteThroughThePopUpMenu) {
    Windows w;
    w.showSequencer();
    QWidget* area = w.in("MMSlider2");
    // Opens the menu with a context event on the slider, as a right-click there would, and
    // triggers the item by object name. Triggering an action from code does not dismiss the menu,
    // so it is closed by hand before the next input.
    const auto menuItem = [&](const char* name) {
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(4, 4), area->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(area, &e);
        QMenu* menu = w.seq.popupMenu();
        EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
        ASSERT_EQ(menu->actions().size(), 2);
        EXPECT_EQ(menu->actions()[0]->text(), "Copy");
        EXPECT_EQ(menu->actions()[1]->text(), "Paste");
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String(name)) a->trigger();
        menu->close();
    };
    w.in<kit::Slider>("MMSlider2")->setFocus();
    // Position 13 is the starting note, so 17 presses of one position each bring it to 30.
    for (int i = 0; i < 30 - 13; ++i) QTest::keyClick(w.in("MMSlider2"), Qt::Key_Up);
    QTest::mouseClick(w.in("MMSpeedButton21"), Qt::LeftButton);
    menuItem("Copy1");
    QTest::mouseClick(w.in("LEDButton7"), Qt::LeftButton);  // phrase 4
    // Gives phrase 4 a gate of its own before the paste, so that a paste which also carried the
    // gate over would be noticed.
    QTest::keyClick(w.in("GateSlider1"), Qt::Key_End);
    const int32_t gate = w.k.store.ui().PhraseGate[3];
    menuItem("Paste1");
    // Phrase 4, step 2 in zero-based indexes. The note and the play switch are copied from phrase
    // 1, while the gate saved above stays.
    EXPECT_EQ(w.k.store.ui().SeqNote[3][1], 30);
    EXPECT_EQ(w.k.store.ui().SeqPlay[3][1], 0);
    EXPECT_EQ(w.k.store.ui().PhraseGate[3], gate);
    EXPECT_EQ(w.in<QLineEdit>("Edit2")->text(), "F5");
}

TEST(SequencerWindowTest, TypedStepsAndTempoAreLimitedAndTheDirectionsAreOneGroup) {
    Windows w;
    w.showSequencer();
    auto* steps = w.in<kit::LedSpin>("MMledspin2");
    // Return is part of the helper because typed digits reach the model when they are entered, not
    // while they are typed.
    const auto type = [](QWidget* spin, const char* digits) {
        spin->setFocus();
        QTest::keyClicks(spin, digits);
        QTest::keyClick(spin, Qt::Key_Return);
    };
    type(steps, "5");
    EXPECT_EQ(w.k.store.ui().PhraseSteps[0], 5);
    // Lamps inside the phrase's length are red and those beyond it maroon, so with 5 steps the
    // border lies between columns 5 and 6.
    EXPECT_EQ(w.form3.column(6).MMLED.Color, kMaroon);
    EXPECT_EQ(w.form3.column(5).MMLED.Color, kRed);
    type(steps, "40");
    EXPECT_EQ(w.k.store.ui().PhraseSteps[0], 16);
    EXPECT_EQ(w.form3.column(16).MMLED.Color, kRed);
    EXPECT_EQ(steps->shownText(), " 16");
    auto* tempo = w.in<kit::LedSpin>("MMLedspin1");
    type(tempo, "0");
    EXPECT_EQ(w.k.store.ui().SeqTempo, 1);
    // The typed 0 was raised to 1, which also keeps the tempo usable as a divisor. At one beat a
    // minute, four steps to the beat and 44100 samples a second, a step lasts 60 * 44100 / 4 =
    // 661500 samples.
    EXPECT_EQ(w.k.engine.StepSamples, 661500);
    QTest::keyClick(tempo, Qt::Key_Up);
    EXPECT_EQ(w.k.store.ui().SeqTempo, 2);

    QTest::mouseClick(w.in("HemisphereButton3"), Qt::LeftButton);  // Reverse
    EXPECT_TRUE(w.form3.HemisphereButton3.Down);
    EXPECT_FALSE(w.form3.HemisphereButton1.Down);
    EXPECT_EQ(w.form3.HemisphereButton3.Color, kRed);
    EXPECT_EQ(w.form3.HemisphereButton1.Color, kMaroon);
    // A reference, so the checks after the next click see the store as it is then.
    const SeqData& d = w.k.store.ui();
    EXPECT_EQ(d.PhraseReverse[0], 1);
    EXPECT_EQ(d.PhraseForward[0], 0);
    QTest::mouseClick(w.in("HemisphereButton4"), Qt::LeftButton);  // Random
    // One direction flag is set at a time: choosing Random clears Reverse, just as Reverse cleared
    // Forward.
    EXPECT_EQ(d.PhraseRandom[0], 1);
    EXPECT_EQ(d.PhraseReverse[0], 0);
    EXPECT_FALSE(w.form3.HemisphereButton3.Down);
    EXPECT_EQ(d.PhraseForward[1], 1);  // other phrases keep theirs
}

TEST(SequencerWindowTest, ClosingWhilePlayingStopsTurnsShowOffAndHides) {
    Windows w;
    w.showSequencer();
    QTest::mouseClick(w.in("LEDButton20"), Qt::LeftButton);
    ASSERT_TRUE(w.output->running());
    // Any step but the first would do; it makes the return to step 1 visible.
    w.k.store.CurStep = 7;
    w.seq.close();
    EXPECT_FALSE(w.seq.isVisible());
    EXPECT_FALSE(w.output->running());
    EXPECT_FALSE(w.k.store.SeqRunning);
    EXPECT_EQ(w.k.store.CurStep, 1);
    EXPECT_FALSE(w.form().LEDButton3.StateOn());
    EXPECT_TRUE(w.form().LEDButton4.StateOn());  // the Play LEDs keep showing on
    // The panel shows the Show switch off at once.
    auto* show = w.panel.findChild<kit::LedSwitchButton*>("LEDButton3");
    EXPECT_FALSE(show->model().StateOn());
    w.showSequencer();
    EXPECT_TRUE(w.seq.isVisible());
}

TEST(SetupDialogTest, OptionsShowsItAndSaveAndCloseDoWhatTheySay) {
    Windows w;
    w.panel.menuItem("Options1")->trigger();
    ui::SetupDialog& s = *w.app->setupDialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
    EXPECT_EQ(s.windowTitle(), "Korvane setup");
    EXPECT_FALSE(s.isModal());
    EXPECT_EQ(s.findChild<QLabel*>("Label1")->text(), "Korvane V3.0");
    EXPECT_TRUE(s.findChild<QLabel*>("Label1")->font().bold());
    EXPECT_EQ(s.view<kit::SpinBox>("SpinEdit2")->text(), "60");
    EXPECT_FALSE(s.view<QCheckBox>("CheckBox1")->isChecked());  // as the settings file says
    EXPECT_TRUE(w.k.Form2.MidiOpen);
    EXPECT_EQ(s.view<kit::Selector>("ComboBox1")->currentText(), "Keys");
    EXPECT_TRUE(s.view<QRadioButton>("RadioButton1")->isChecked());
    EXPECT_EQ(s.view<QWidget>("SpinEdit1"), nullptr);  // the hidden ones stay hidden
    EXPECT_EQ(s.view<QWidget>("ComboBox2"), nullptr);

    // Close applies nothing.
    QTest::mouseClick(s.view<QCheckBox>("CheckBox1"), Qt::LeftButton);
    // The click reaches the form's model at once, but the MIDI input stays open until Save applies
    // it.
    EXPECT_TRUE(w.k.Form2.CheckBox1.Checked);
    QTest::mouseClick(s.view<QWidget>("MMSpeedButton44"), Qt::LeftButton);
    EXPECT_FALSE(s.isVisible());
    EXPECT_TRUE(w.k.Form2.MidiOpen);
    // The -1 is the fallback for an absent key, so getting it back shows that Close wrote no
    // setting.
    EXPECT_EQ(w.k.settings.read().ReadInteger("Audio", "Buffers", -1), -1);

    // Save: the typed 200 as typed (the button takes no focus), External mode starts the stream.
    w.panel.menuItem("Options1")->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
    EXPECT_TRUE(s.view<QCheckBox>("CheckBox1")->isChecked());  // the edit stayed in the control
    auto* buffers = s.view<kit::SpinBox>("SpinEdit2");
    buffers->edit().setFocus();
    // With the old 60 selected, the typed digits replace it instead of being added to it.
    buffers->edit().selectAll();
    QTest::keyClicks(&buffers->edit(), "200");
    QTest::mouseClick(s.view<QRadioButton>("RadioButton2"), Qt::LeftButton);
    QTest::mouseClick(s.view<QWidget>("MMSpeedButton1"), Qt::LeftButton);
    // The check mark from the first visit is still set, so this Save closes the MIDI input and
    // writes Disabled.
    EXPECT_FALSE(w.k.Form2.MidiOpen);
    EXPECT_FALSE(s.isVisible());
    EXPECT_EQ(w.k.settings.read().ReadInteger("Audio", "Buffers", -1), 200);
    EXPECT_TRUE(w.k.settings.read().ReadBool("Midi", "Disabled", false));
    EXPECT_TRUE(w.output->running());
    EXPECT_FALSE(w.k.positions.RadioButton1);
    EXPECT_TRUE(w.errors.empty());
}

TEST(SetupDialogTest, LastMidiMessageFollowsTheEventsAsTheyArrive) {
    Windows w;
    w.panel.menuItem("Options1")->trigger();
    ui::SetupDialog& s = *w.app->setupDialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
    auto* last = s.view<QLineEdit>("Edit1");
    EXPECT_TRUE(last->isReadOnly());
    // A note-on for channel 1, key 60, velocity 100, put into the last lane of the inbox. The test
    // does not call the form itself; the wait below gives the application's event loop time to
    // pick the event up.
    w.k.midiPort->inbox().push(MidiInbox::kLanes - 1, MidiEvent{0x90, 60, 100});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !last->text().isEmpty(); }, 3000));
    // Compared with the form's own text, so the wording of the message is not fixed by this test.
    EXPECT_EQ(last->text().toStdString(), w.k.Form2.Edit1());
}

TEST(RecordingDialogTest, ARecordingStartedAndStoppedFromTheDialogIsAValidWaveFile) {
    Windows w;
    w.panel.menuItem("Recordtowav1")->trigger();
    ui::RecordingDialog& r = *w.app->recordingDialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&r));
    EXPECT_EQ(r.windowTitle(), "Korvane - HD Recording");
    EXPECT_TRUE(r.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(r.findChild<QLabel*>("Label1")->text(), "Filename");
    auto* stop = r.view<kit::SpeedButtonView>("MMSpeedButton44");
    auto* record = r.view<kit::SpeedButtonView>("MMSpeedButton1");
    EXPECT_TRUE(stop->shownRed());
    EXPECT_FALSE(record->shownRed());

    // Browse: the save dialog's title and filters; the choice lands in Edit1.
    const std::string path = w.dir.path("take.wav");
    // Armed before the click on Browse, because a modal dialog holds that click up until it is
    // dismissed.
    whenModal<QFileDialog>([&](QFileDialog* f) {
        EXPECT_EQ(f->windowTitle(), "Select Dravik recording file");
        EXPECT_EQ(f->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(f->defaultSuffix(), "");
        EXPECT_FALSE(f->testOption(QFileDialog::DontConfirmOverwrite));
        f->setDirectory(QString::fromStdString(w.dir.dir));
        // The name field of Qt's own file dialog goes by this object name; a native dialog would
        // have no such child.
        auto* name = f->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText("take.wav");
        // accept() is protected in QFileDialog and public in QDialog. The call is virtual, so the
        // file dialog's version still runs.
        static_cast<QDialog*>(f)->accept();
    });
    QTest::mouseClick(r.view<QWidget>("MMSpeedButton3"), Qt::LeftButton);
    EXPECT_EQ(r.view<QLineEdit>("Edit1")->text().toStdString(), path);

    QTest::mouseClick(record, Qt::LeftButton);
    EXPECT_TRUE(record->shownRed());
    EXPECT_FALSE(stop->shownRed());
    EXPECT_TRUE(w.output->running());
    EXPECT_TRUE(w.form().LEDButton4.StateOn());
    // One second of sound, as the device would play it.
    uint8_t buffer[882];
    // Each buffer of 882 bytes holds 441 samples of 16 bits, a hundredth of a second at 44100 a
    // second. The engine fills it, then the output is told it was played; a hundred of them make
    // 88200 bytes.
    for (int i = 0; i < 100; ++i) {
        WaveHdr h{buffer, sizeof buffer};
        bool more = true;
        w.engine().MMWaveOut1BufferLoad(h, more);
        static_cast<OfflineOutput*>(w.output)->played(buffer, sizeof buffer);
    }
    // The status bar shows the take while it runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.k.MMWaveFile1.bytesWritten() == 88200; }, 3000));
    // The status line is refreshed by hand once the bytes are written. 88200 bytes round to 0.1
    // MB.
    w.app->commands()->dspTimer1Timer();
    EXPECT_NE(w.form().StatusBar1.SimpleText.find("Recording 0:01  0.1 MB"), std::string::npos)
        << w.form().StatusBar1.SimpleText;

    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_TRUE(stop->shownRed());
    EXPECT_TRUE(r.timer1().isActive());
    // The output does not have to stop within the click, so the file is read after the wait, when
    // its final size and chunks can be checked.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.output->running(); }, 3000));
    EXPECT_FALSE(w.form().LEDButton4.StateOn() && w.k.store.SeqRunning);
    const testing::Bytes b = testing::readAll(path);
    // A header of 46 bytes, 88200 bytes of sound and a closing chunk of 12: 46 + 88200 + 12 =
    // 88258. The "fact" chunk therefore starts at 46 + 88200 = 88246.
    ASSERT_EQ(b.size(), 88258u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(b.begin() + 88246, b.begin() + 88250), "fact");
    EXPECT_TRUE(w.told.empty());

    // A folder that does not exist: the message through the desktop's message box, Stop down.
    r.view<QLineEdit>("Edit1")->setText(QString());
    QTest::keyClicks(r.view<QLineEdit>("Edit1"), QString::fromStdString(w.dir.path("none/take.wav")));
    QTest::mouseClick(record, Qt::LeftButton);
    // ASSERT, because the next line reads the first entry. The list was empty after the good take,
    // so the message comes from this attempt.
    ASSERT_EQ(w.told.size(), 1u);
    EXPECT_EQ(w.told[0], "Error creating wave file");
    EXPECT_TRUE(stop->shownRed());

    QTest::mouseClick(r.view<QWidget>("MMSpeedButton2"), Qt::LeftButton);
    EXPECT_FALSE(r.isVisible());
}

}  // namespace
}  // namespace korvane
