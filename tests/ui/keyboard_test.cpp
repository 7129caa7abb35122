// The keyboards as a user plays them: the strip in the keyboard window with the mouse, and the
// computer keyboard while the panel (or the keyboard window) has the focus.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>

#include "tests/ui/DesktopFixture.h"
#include "ui/KeyboardWindow.h"

namespace korvane {
namespace {

struct Keys : testing::Desktop {
    ui::FrontPanel& panel = started();
    Instrument& k = *app->instrument();
    Engine& e = k.engine;
    ui::KeyboardWindow& window = *app->keyboardWindow();
    ui::KeyboardStripView& strip = *window.stripView();

    void open() {
        panel.menuItem("Keyboard1")->trigger();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // What the voice plays: no stream runs, so a note sets the frequency at once.
    bool plays(int midiKey) const {
        return e.VolEnvStage != kRelease && e.Osc2Freq == k.notes.entry(midiKey + 12);
    }
    bool released() const { return e.VolEnvStage == kRelease; }
    void key(Qt::Key code, bool press, QWindow* where) {
        if (press)
            QTest::keyPress(where, code);
        else
            QTest::keyRelease(where, code);
    }
};

}  // namespace

TEST(KeyboardTest, TheStripPlaysTwoOctavesWithTheMouseAndDragsFromKeyToKey) {
    Keys w;
    w.open();
    EXPECT_EQ(w.window.windowTitle(), "Korvane keyboard");
    EXPECT_EQ(w.window.findChild<QLabel*>("Range")->text(), "C3 - C5");
    // Every key of the strip, white and black, plays its own MIDI key.
    for (int i = 0; i < KeyboardStrip::kKeys; ++i) {
        const QPoint at = w.strip.centreOf(i);
        ASSERT_EQ(w.strip.keyAt(at), i);
        QTest::mousePress(&w.strip, Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_TRUE(w.plays(48 + i)) << i;
        EXPECT_EQ(w.k.keyboardStrip.down(), i);
        QTest::mouseRelease(&w.strip, Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_TRUE(w.released()) << i;
        EXPECT_EQ(w.k.midi.HeldNotes, 0);
    }
    // A drag goes to the next key without releasing the voice.
    QTest::mousePress(&w.strip, Qt::LeftButton, Qt::NoModifier, w.strip.centreOf(0));
    QMouseEvent move(QEvent::MouseMove, w.strip.centreOf(4), w.strip.mapToGlobal(w.strip.centreOf(4)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w.strip, &move);
    EXPECT_TRUE(w.plays(52));
    EXPECT_EQ(w.k.midi.HeldNotes, 1);
    QTest::mouseRelease(&w.strip, Qt::LeftButton, Qt::NoModifier, w.strip.centreOf(4));
    EXPECT_TRUE(w.released());

    // The octave buttons move the strip; the keys follow.
    QTest::mouseClick(w.window.findChild<QPushButton*>("OctaveUp"), Qt::LeftButton);
    EXPECT_EQ(w.window.findChild<QLabel*>("Range")->text(), "C4 - C6");
    QTest::mousePress(&w.strip, Qt::LeftButton, Qt::NoModifier, w.strip.centreOf(9));
    EXPECT_TRUE(w.plays(69));
    QTest::mouseRelease(&w.strip, Qt::LeftButton, Qt::NoModifier, w.strip.centreOf(9));
}

TEST(KeyboardTest, TheStripsVelocityComesFromWhereTheKeyIsPressed) {
    Keys w;
    PlayingOptions o;
    o.velocityVolume = 100;
    w.k.midi.setOptions(o);
    w.open();
    const QRect white(0, 0, ui::KeyboardStripView::kWhiteWidth, ui::KeyboardStripView::kHeight);
    for (const auto& [y, velocity] : {std::pair{1, 2}, std::pair{48, 64}, std::pair{95, 126}}) {
        QTest::mousePress(&w.strip, Qt::LeftButton, Qt::NoModifier, QPoint(5, y));
        EXPECT_EQ(w.e.Velocity.volume, VelocityGains::gain(100, velocity)) << y;
        QTest::mouseRelease(&w.strip, Qt::LeftButton, Qt::NoModifier, QPoint(5, y));
    }
    EXPECT_EQ(KeyboardStrip::velocityAt(0.0), 1);
    EXPECT_EQ(KeyboardStrip::velocityAt(1.0), 127);
}

TEST(KeyboardTest, TheComputerKeyboardPlaysWhileThePanelHasTheFocusAndNoKnobHoldsIt) {
    Keys w;
    QWindow* panel = w.panel.windowHandle();
    // Z is C3, S C#3, Q C4, I C5; last-note priority, released when every key is up.
    w.key(Qt::Key_Z, true, panel);
    EXPECT_TRUE(w.plays(48));
    w.key(Qt::Key_S, true, panel);
    EXPECT_TRUE(w.plays(49));
    w.key(Qt::Key_Z, false, panel);
    EXPECT_TRUE(w.plays(49));  // no fall-back, no release while S is down
    w.key(Qt::Key_S, false, panel);
    EXPECT_TRUE(w.released());
    struct Case {
        Qt::Key key;
        int midiKey;
    };
    const Case layout[] = {{Qt::Key_X, 50}, {Qt::Key_M, 59}, {Qt::Key_Comma, 60}, {Qt::Key_Slash, 64},
                           {Qt::Key_Q, 60}, {Qt::Key_2, 61}, {Qt::Key_I, 72},     {Qt::Key_BracketRight, 79}};
    for (const Case& c : layout) {
        w.key(c.key, true, panel);
        EXPECT_TRUE(w.plays(c.midiKey)) << c.midiKey;
        w.key(c.key, false, panel);
        EXPECT_TRUE(w.released()) << c.midiKey;
    }
    // Right and Left shift the octave; a key held over a shift ends the note it began.
    w.key(Qt::Key_Right, true, panel);
    w.key(Qt::Key_Z, true, panel);
    EXPECT_TRUE(w.plays(60));
    w.key(Qt::Key_Left, true, panel);
    w.key(Qt::Key_Left, true, panel);
    w.key(Qt::Key_Z, false, panel);
    EXPECT_TRUE(w.released());
    EXPECT_EQ(w.k.midi.HeldNotes, 0);
    w.key(Qt::Key_Z, true, panel);
    EXPECT_TRUE(w.plays(36));
    w.key(Qt::Key_Z, false, panel);

    // A knob with the focus takes its keys: nothing plays.
    w.panel.knob(25)->setFocus();
    w.key(Qt::Key_Z, true, panel);
    EXPECT_TRUE(w.released());
    w.key(Qt::Key_Z, false, panel);
    w.panel.knob(25)->clearFocus();
    // Keys with Ctrl are the menus' and the knobs'.
    QTest::keyPress(panel, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(w.released());
    QTest::keyRelease(panel, Qt::Key_Z, Qt::ControlModifier);
}

TEST(KeyboardTest, OtherKeysStillReleaseTheVoiceAndTheWindowPlaysToo) {
    Keys w;
    QWindow* panel = w.panel.windowHandle();
    w.key(Qt::Key_Z, true, panel);
    // A key that plays nothing keeps its old meaning: its release releases the voice.
    w.key(Qt::Key_Space, true, panel);
    w.key(Qt::Key_Space, false, panel);
    EXPECT_TRUE(w.released());
    w.key(Qt::Key_Z, false, panel);
    EXPECT_EQ(w.k.midi.HeldNotes, 0);

    w.open();
    w.key(Qt::Key_E, true, w.window.windowHandle());
    EXPECT_TRUE(w.plays(64));
    // Keys held when the window loses the focus come up with it.
    w.k.computerKeys.releaseAll();
    EXPECT_TRUE(w.released());
    EXPECT_EQ(w.k.midi.HeldNotes, 0);
}

}  // namespace korvane
