// The front panel's MIDI learn menu and the File menu's presets, as a user meets them: the
// right-click menu of the knobs and sound switches, a controller learned through it, Escape; the
// "Presets" submenu, and Next/Previous patch beside a focused knob's own Page keys.
#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>
#include <QWindow>
#include <algorithm>

#include "files/PatchRecord.h"
#include "files/PresetBank.h"
#include "midi/TestMidiPort.h"
#include "tests/ui/DesktopFixture.h"
#include "ui/HelpWindow.h"

namespace korvane {
namespace {

QStringList texts(const QMenu& menu) {
    QStringList t;
    for (const QAction* a : menu.actions()) t << a->text();
    return t;
}

// The learn menu once a right-click on view has opened it; null when none opened.
QMenu* rightClick(ui::FrontPanel& panel, QWidget* view) {
    QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    QMenu* menu = panel.findChild<QMenu*>("LearnMenu");
    return menu != nullptr && menu->isVisible() ? menu : nullptr;
}

void closeMenu(QMenu* menu) { QTest::keyClick(menu, Qt::Key_Escape); }

QAction* item(QMenu& menu, const char* text) {
    for (QAction* a : menu.actions())
        if (a->text() == text) return a;
    return nullptr;
}

// A click on the menu's item, which closes the menu as it does for a user.
void choose(QMenu& menu, const char* text) {
    QAction* a = item(menu, text);
    ASSERT_NE(a, nullptr) << text;
    QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier, menu.actionGeometry(a).center());
}

// The desktop, whose keyboard "Keys" reaches the front panel through the MIDI input.
struct KeysDesktop {
    testing::Desktop d;
    ui::FrontPanel& panel = d.started();
    TestMidiPort* keys = d.midi;

    MidiLearn& learn() { return d.app->instrument()->learn; }
    QString shown() const { return panel.display()->shownText().trimmed(); }
    // A controller message on channel 1, once the panel has taken it.
    void controller(uint8_t cc, uint8_t value, const QString& expectShown) {
        ASSERT_TRUE(keys->send({0xB0, cc, value}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == expectShown; }, 3000)) << shown().toStdString();
    }
    // A controller message that should change nothing, once the MIDI input has handled it (the
    // setup dialog's "last message" shows it), so that what stayed can be looked at.
    void handled(uint8_t cc, uint8_t value, const char* asShown) {
        ASSERT_TRUE(keys->send({0xB0, cc, value}));
        const std::string& last = d.app->instrument()->Form2.Edit1();
        EXPECT_TRUE(QTest::qWaitFor([&] { return last == asShown; }, 3000)) << last;
    }
};

TEST(LearnMenu, ARightClickOnAKnobOrSoundSwitchOffersLearnAndOnceBoundForget) {
    KeysDesktop k;
    QWidget* sync = k.panel.findChild<QWidget*>("LEDButton2");
    for (QWidget* view : std::vector<QWidget*>{k.panel.knob(19), k.panel.knob(40), sync}) {
        QMenu* menu = rightClick(k.panel, view);
        ASSERT_NE(menu, nullptr) << view->objectName().toStdString();
        EXPECT_EQ(texts(*menu), QStringList{"Learn MIDI controller"});
        closeMenu(menu);
    }
    EXPECT_FALSE(k.d.form().LEDButton2.StateOn());  // the right-click is no click

    // The sequencer's switches are not sound controls: no menu.
    EXPECT_EQ(rightClick(k.panel, k.panel.findChild<QWidget*>("LEDButton4")), nullptr);

    QMenu* menu = rightClick(k.panel, sync);
    ASSERT_NE(menu, nullptr);
    choose(*menu, "Learn MIDI controller");
    EXPECT_EQ(k.shown(), "LEARN CC : OSC SYNC");
    k.controller(64, 0, "CC 64 : OSC SYNC");
    menu = rightClick(k.panel, sync);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(texts(*menu), (QStringList{"Learn MIDI controller", "Forget MIDI controller"}));
    closeMenu(menu);
    // A controller given to one control is not another's.
    menu = rightClick(k.panel, k.panel.knob(19));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(texts(*menu), QStringList{"Learn MIDI controller"});
    closeMenu(menu);
}

TEST(LearnMenu, LearnedThroughTheMenuAControllerTurnsTheKnobUntilItIsForgotten) {
    KeysDesktop k;
    QMenu* menu = rightClick(k.panel, k.panel.knob(19));
    ASSERT_NE(menu, nullptr);
    choose(*menu, "Learn MIDI controller");
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(k.shown(), "LEARN CC : CUTOFF");

    // The message that binds moves nothing; the next ones turn the knob as a user would.
    k.controller(74, 0, "CC 74 : CUTOFF");
    EXPECT_EQ(k.d.form().MMWheel(19).Value(), 999);
    k.controller(74, 64, "FILTER CUTOFF : 50%");
    EXPECT_EQ(k.d.form().MMWheel(19).Value(), 504);  // 1 + 998 x 64 / 127, rounded
    k.controller(74, 0, "FILTER CUTOFF : 0%");
    EXPECT_EQ(k.d.form().MMWheel(19).Value(), 1);

    menu = rightClick(k.panel, k.panel.knob(19));
    ASSERT_NE(menu, nullptr);
    choose(*menu, "Forget MIDI controller");
    EXPECT_EQ(k.shown(), "FORGET CC : CUTOFF");
    k.handled(74, 127, "B0 4A 7F");
    EXPECT_EQ(k.d.form().MMWheel(19).Value(), 1);
    EXPECT_EQ(k.shown(), "FORGET CC : CUTOFF");
}

TEST(LearnMenu, EscapeOrASecondRightClickCancelsLearning) {
    KeysDesktop k;
    const auto startLearning = [&](int wheel) {
        QMenu* menu = rightClick(k.panel, k.panel.knob(wheel));
        ASSERT_NE(menu, nullptr);
        choose(*menu, "Learn MIDI controller");
        ASSERT_TRUE(k.learn().learning());
    };

    startLearning(20);
    k.panel.knob(20)->setFocus();  // Escape with a knob focused still reaches the window
    QTest::keyClick(k.panel.windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(k.learn().learning());
    EXPECT_EQ(k.shown(), "MIDI LEARN CANCELLED");

    // The second right-click, on any control, cancels and opens no menu.
    startLearning(20);
    EXPECT_EQ(rightClick(k.panel, k.panel.knob(25)), nullptr);
    EXPECT_FALSE(k.learn().learning());
    EXPECT_EQ(k.shown(), "MIDI LEARN CANCELLED");

    // Nothing was bound: the controller moves nothing.
    k.handled(71, 127, "B0 47 7F");
    EXPECT_EQ(k.d.form().MMWheel(20).Value(), 1);
    EXPECT_FALSE(k.learn().controllerOf(LearnTarget::knob(20)));
    // Escape while not learning says nothing.
    QTest::keyClick(k.panel.windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(k.shown(), "MIDI LEARN CANCELLED");
}

// A patch whose cut-off (slot 19) holds cutoff.
testing::Bytes patchWithCutoff(int32_t cutoff) {
    PatchRecord r;
    r.Version = 3;
    r.Knobs[18] = cutoff;
    const PatchRecord::Bytes b = r.encode();
    return testing::Bytes(b.begin(), b.end());
}

TEST(PresetsMenu, TheFileMenuListsTheBankGroupedByKind) {
    testing::Desktop d;
    ui::FrontPanel& panel = d.started();
    auto* file = panel.findChild<QMenu*>("File1");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(texts(*file), (QStringList{"&Load ", "&Save ", "", "&Presets", "&Next patch", "Pre&vious patch",
                                         "", "&Record to wav", "E&xit"}));

    auto* presets = panel.findChild<QMenu*>("Presets1");
    ASSERT_NE(presets, nullptr);
    const std::vector<PresetGroup> bank = PresetBank().groups();
    ASSERT_EQ(presets->actions().size(), static_cast<qsizetype>(bank.size()));
    for (size_t i = 0; i < bank.size(); ++i) {
        QMenu* kind = presets->actions()[static_cast<qsizetype>(i)]->menu();
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->title(), QString::fromStdString(bank[i].title));
        QStringList names;
        for (const PresetEntry& e : bank[i].entries) names << QString::fromStdString(e.name);
        EXPECT_EQ(texts(*kind), names);
    }
    EXPECT_EQ(texts(*presets),
              (QStringList{"Basses", "Leads", "Plucks", "Sweeps", "Drones", "Effects", "States"}));
    EXPECT_EQ(texts(*presets->actions()[0]->menu()),
              (QStringList{"acidline", "fuzzbass", "rubber", "subbass", "syncbass"}));
}

TEST(PresetsMenu, ChoosingAnEntryLoadsItWithItsMessageAndSetsThePanel) {
    testing::Desktop d;
    ui::FrontPanel& panel = d.started();
    const auto choose = [&](const char* kind, const char* name) {
        QMenu* m = panel.findChild<QMenu*>(QString("Presets_") + kind);
        ASSERT_NE(m, nullptr);
        QAction* a = item(*m, name);
        ASSERT_NE(a, nullptr);
        a->trigger();
    };
    const auto expectPanelHolds = [&](const testing::Bytes& file) {
        PatchRecord::Bytes b{};
        std::copy_n(file.begin(), b.size(), b.begin());
        const PatchRecord r = PatchRecord::decode(b);
        for (int n = 1; n <= kWheelCount; ++n) EXPECT_EQ(d.form().MMWheel(n).Value(), r.Knobs[n - 1]) << n;
        EXPECT_EQ(d.form().LEDButton2.StateOn(), r.Switches[2] != 0);
        EXPECT_EQ(d.form().comboBox(6).ItemIndex(), r.Selectors[5]);
    };
    const std::string folder = PresetBank().folder();

    choose("bass", "acidline");
    EXPECT_EQ(panel.display()->shownText().trimmed(), "LOAD PATCH : ACIDLINE.KVP");
    expectPanelHolds(testing::readAll(folder + "/bass/acidline.kvp"));

    choose("state", "acidloop");
    EXPECT_EQ(panel.display()->shownText().trimmed(), "LOAD STATE : ACIDLOOP.KVB");
    const testing::Bytes state = testing::readAll(folder + "/state/acidloop.kvb");
    expectPanelHolds(state);
    EXPECT_EQ(d.app->instrument()->store.ui().SeqTempo, 132);
    EXPECT_TRUE(d.told.empty());

    // A preset gone since the menu was made is told as a file that cannot be read, and changes
    // nothing.
    const std::string gone = d.dir.path("gone.kvp");
    d.app->commands()->choosePreset({"gone", gone, false});
    EXPECT_EQ(d.told, std::vector<std::string>{"Could not read " + gone + ".\nNothing was loaded."});
    EXPECT_EQ(panel.display()->shownText().trimmed(), "LOAD STATE : ACIDLOOP.KVB");
    expectPanelHolds(state);
}

TEST(PresetsMenu, NextAndPreviousPatchStepInNameOrderAndTheirKeysNeverTurnAKnob) {
    testing::Desktop d;
    ui::FrontPanel& panel = d.started();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    const auto shown = [&] { return panel.display()->shownText().trimmed(); };
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers mods = Qt::ControlModifier) {
        QTest::keyClick(panel.windowHandle(), k, mods);
    };
    int cutoff = 10;
    for (const char* name : {"b.kvp", "A.kvp", "c.KVP"})
        testing::writeAll(d.dir.path(name), patchWithCutoff(cutoff += 10));
    testing::writeText(d.dir.path("notes.txt"), "x");
    EXPECT_EQ(panel.menuItem("Nextpatch1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    EXPECT_EQ(panel.menuItem("Previouspatch1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_PageUp));

    // Before any patch load there is nothing to step from.
    const QString atStart = shown();
    key(Qt::Key_PageDown);
    EXPECT_EQ(shown(), atStart);

    d.app->commands()->choosePreset({"A", d.dir.path("A.kvp"), false});
    EXPECT_EQ(d.form().MMWheel(19).Value(), 30);
    struct Step {
        Qt::Key key;
        const char* shown;
        int cutoff;
    };
    // A, b, c without regard to case, wrapping at both ends.
    for (const Step& s :
         {Step{Qt::Key_PageDown, "LOAD PATCH : B.KVP", 20}, Step{Qt::Key_PageDown, "LOAD PATCH : C.KVP", 40},
          Step{Qt::Key_PageDown, "LOAD PATCH : A.KVP", 30}, Step{Qt::Key_PageUp, "LOAD PATCH : C.KVP", 40},
          Step{Qt::Key_PageUp, "LOAD PATCH : B.KVP", 20}}) {
        key(s.key);
        EXPECT_EQ(shown(), s.shown);
        EXPECT_EQ(d.form().MMWheel(19).Value(), s.cutoff);
    }
    panel.menuItem("Nextpatch1")->trigger();
    EXPECT_EQ(shown(), "LOAD PATCH : C.KVP");
    panel.menuItem("Previouspatch1")->trigger();
    EXPECT_EQ(shown(), "LOAD PATCH : B.KVP");

    // Page Up and Page Down alone step no patch: without a focused knob they do nothing...
    key(Qt::Key_PageDown, Qt::NoModifier);
    EXPECT_EQ(shown(), "LOAD PATCH : B.KVP");
    // ...and a focused knob turns ten steps with them. The patch keys step the patches even
    // then, and leave the knob where the patch put it.
    kit::Knob& volume = *panel.knob(25);
    QTest::mouseClick(&volume, Qt::LeftButton);
    ASSERT_TRUE(volume.hasFocus());
    const int32_t before = d.form().MMWheel(25).Value();
    key(Qt::Key_PageUp, Qt::NoModifier);
    EXPECT_EQ(d.form().MMWheel(25).Value(), before + 10 * volume.step());
    EXPECT_EQ(d.form().MMWheel(19).Value(), 20);
    key(Qt::Key_PageDown, Qt::NoModifier);
    EXPECT_EQ(d.form().MMWheel(25).Value(), before);
    for (Qt::Key k : {Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_PageUp}) {
        const int32_t volumeNow = d.form().MMWheel(25).Value();
        key(k);
        EXPECT_EQ(d.form().MMWheel(25).Value(), volumeNow) << "a patch key turned the knob";
    }
    EXPECT_EQ(shown(), "LOAD PATCH : A.KVP");
    EXPECT_TRUE(volume.hasFocus());
    // Nor does any other key held with Ctrl or Alt turn it.
    const int32_t volumeNow = d.form().MMWheel(25).Value();
    for (Qt::Key k : {Qt::Key_Up, Qt::Key_Home, Qt::Key_End}) {
        key(k, Qt::ControlModifier);
        key(k, Qt::AltModifier);
    }
    EXPECT_EQ(d.form().MMWheel(25).Value(), volumeNow);
}

TEST(PresetsMenu, TheManualDescribesEveryFactorySoundAndMidiLearn) {
    testing::Desktop d;
    ui::FrontPanel& panel = d.started();
    testing::writeAll(d.dir.path("Korvane.HLP"), testing::readAll(KORVANE_MANUAL));
    d.app->commands()->ExecutablePath = [&] { return d.dir.path("korvane"); };
    panel.menuItem("Help2")->trigger();
    ASSERT_NE(d.app->helpWindow(), nullptr);
    const QString text = d.app->helpWindow()->browser().toPlainText();
    // The sounds' section runs from its heading (after the contents' line) to the next one, "MIDI".
    const qsizetype from = text.lastIndexOf("\nFactory sounds\n"), to = text.indexOf("\nMIDI\n", from);
    ASSERT_GE(from, 0);
    ASSERT_GT(to, from);
    const QString sounds = text.mid(from, to - from);
    for (const PresetGroup& g : PresetBank().groups()) {
        EXPECT_TRUE(sounds.contains("\n" + QString::fromStdString(g.title) + "\n")) << g.title;
        for (const PresetEntry& e : g.entries)
            EXPECT_TRUE(sounds.contains("\n" + QString::fromStdString(e.name) + "\n"))
                << e.name;  // a cell of its own
    }
    const qsizetype learn = text.lastIndexOf("\nMIDI learn\n");
    ASSERT_GT(learn, to);
    for (const char* said :
         {"Learn MIDI controller", "Forget MIDI controller", "Escape", "MIDI LEARN CANCELLED"})
        EXPECT_TRUE(text.indexOf(said, learn) >= 0) << said;
}

}  // namespace
}  // namespace korvane
