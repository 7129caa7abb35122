// The plugin's window as a host loads it: the UI module opened by its descriptor, a user's
// turn of a knob sent as a port write, a port event from the host moving the knob, the loaded
// files asked for at the start.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/patch/patch.h>
#include <lv2/ui/ui.h>

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QWidget>
#include <memory>

#include "plugin/ControlPorts.h"
#include "plugin/SequenceMessages.h"
#include "tests/TestFiles.h"
#include "tests/plugin/Lv2Host.h"

using namespace korvane;
using namespace korvane::test;

namespace {

struct UiHost {
    UiHost() {
        lib = dlopen(KORVANE_UI_MODULE, RTLD_NOW | RTLD_LOCAL);
        if (lib == nullptr) throw std::runtime_error(dlerror());
        auto entry = reinterpret_cast<const LV2UI_Descriptor* (*)(uint32_t)>(dlsym(lib, "lv2ui_descriptor"));
        descriptor = entry(0);
        idle = static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
        const LV2_Feature* features[] = {&mapFeature, nullptr};
        handle = descriptor->instantiate(descriptor, kPluginUri, "", write, this, &widget, features);
    }
    ~UiHost() {
        if (handle) descriptor->cleanup(handle);
        // The module stays loaded: Qt may still hold what it registered.
    }
    static void write(LV2UI_Controller c, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
        auto* self = static_cast<UiHost*>(c);
        if (format == 0 && size == sizeof(float))
            self->writes.emplace_back(port, *static_cast<const float*>(buffer));
        else {
            self->messages.emplace_back(port, static_cast<const LV2_Atom*>(buffer)->type == 0
                                                  ? std::string()
                                                  : std::string(self->map.unmap(format)));
            const auto* b = static_cast<const uint8_t*>(buffer);
            self->atoms.emplace_back(b, b + size);
        }
    }
    // The last message to the plugin, as an object.
    const LV2_Atom_Object* lastObject() const {
        return atoms.empty() ? nullptr : reinterpret_cast<const LV2_Atom_Object*>(atoms.back().data());
    }
    // The plugin reports its current phrase.
    void phraseShown(const PhraseView& v) {
        alignas(8) uint8_t buffer[1024];
        LV2_Atom_Forge forge;
        lv2_atom_forge_init(&forge, &map.mapFeature);
        lv2_atom_forge_set_buffer(&forge, buffer, sizeof buffer);
        forgePhraseView(forge, uris, v);
        const auto* msg = reinterpret_cast<const LV2_Atom*>(buffer);
        descriptor->port_event(handle, notifyPortIndex(), lv2_atom_total_size(msg), map.map(LV2_ATOM__eventTransfer),
                               msg);
        idle->idle(handle);
    }
    void portEvent(const char* symbol, float value) {
        descriptor->port_event(handle, portIndex(symbol), sizeof value, 0, &value);
        idle->idle(handle);
    }
    // The plugin's notify port names a file it loaded.
    void fileLoaded(const char* property, const std::string& path) {
        alignas(8) uint8_t buffer[1024];
        LV2_Atom_Forge forge;
        lv2_atom_forge_init(&forge, &map.mapFeature);
        lv2_atom_forge_set_buffer(&forge, buffer, sizeof buffer);
        LV2_Atom_Forge_Frame frame;
        auto* msg = reinterpret_cast<LV2_Atom*>(lv2_atom_forge_object(&forge, &frame, 0, map.map(LV2_PATCH__Set)));
        lv2_atom_forge_key(&forge, map.map(LV2_PATCH__property));
        lv2_atom_forge_urid(&forge, map.map(property));
        lv2_atom_forge_key(&forge, map.map(LV2_PATCH__value));
        lv2_atom_forge_path(&forge, path.c_str(), static_cast<uint32_t>(path.size() + 1));
        lv2_atom_forge_pop(&forge, &frame);
        descriptor->port_event(handle, notifyPortIndex(), lv2_atom_total_size(msg), map.map(LV2_ATOM__eventTransfer),
                               msg);
        idle->idle(handle);
    }
    static uint32_t portIndex(const char* symbol) {
        for (size_t i = 0; i < controlPorts().size(); ++i)
            if (std::string(controlPorts()[i].symbol) == symbol) return kFirstControlPort + static_cast<uint32_t>(i);
        throw std::runtime_error(symbol);
    }
    QWidget* panel() const {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "KorvanePluginPanel") return w;
        return nullptr;
    }

    UridMap map;
    LV2_Feature mapFeature{LV2_URID__map, &map.mapFeature};
    void* lib = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    LV2UI_Handle handle = nullptr;
    LV2UI_Widget widget = nullptr;
    std::vector<std::pair<uint32_t, float>> writes;
    std::vector<std::pair<uint32_t, std::string>> messages;  // port, format
    std::vector<std::vector<uint8_t>> atoms;                  // their bytes
    Uris uris{&map.mapFeature};
};

// The window in a host that has a Qt application of its own, and in one that has none.
void turnAndFollow(UiHost& ui) {
    ASSERT_NE(ui.handle, nullptr);
    ASSERT_NE(ui.widget, nullptr);
    QWidget* panel = ui.panel();
    ASSERT_NE(panel, nullptr);
    // The window asks the plugin at once which files it has loaded.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], (std::pair<uint32_t, std::string>{kEventsPort, LV2_ATOM__eventTransfer}));

    const uint32_t cutoff = UiHost::portIndex("cutoff");
    auto* knob = panel->findChild<QWidget*>("cutoff");
    ASSERT_NE(knob, nullptr);
    // A turn by the user: a key on the focused knob, then a drag down.
    knob->setFocus();
    QTest::keyClick(knob, Qt::Key_Down);
    ui.idle->idle(ui.handle);
    ASSERT_FALSE(ui.writes.empty());
    EXPECT_EQ(ui.writes.back().first, cutoff);
    const float step = 999.0f - ui.writes.back().second;  // one arrow's step down from the start
    EXPECT_GT(step, 0.0f);

    // The host moves the port: the knob stands there (its next turn starts from it), and
    // nothing is written back for the host's own change.
    const size_t before = ui.writes.size();
    ui.portEvent("cutoff", 300.0f);
    EXPECT_EQ(ui.writes.size(), before);
    QTest::keyClick(knob, Qt::Key_Up);
    ui.idle->idle(ui.handle);
    EXPECT_EQ(ui.writes.back(), (std::pair<uint32_t, float>{cutoff, 300.0f + step}));

    // A switch and a list the same way: Play clicked, the tuning chosen by the host.
    auto* play = panel->findChild<QWidget*>("seq_play");
    ASSERT_NE(play, nullptr);
    QTest::mouseClick(play, Qt::LeftButton);
    ui.idle->idle(ui.handle);
    EXPECT_EQ(ui.writes.back(), (std::pair<uint32_t, float>{UiHost::portIndex("seq_play"), 1.0f}));
    ui.portEvent("seq_play", 0.0f);
    QTest::mouseClick(play, Qt::LeftButton);
    ui.idle->idle(ui.handle);
    EXPECT_EQ(ui.writes.back(), (std::pair<uint32_t, float>{UiHost::portIndex("seq_play"), 1.0f}));

    // The plugin names the patch it loaded: the window's patch field shows it; another
    // property's message leaves it as it is.
    auto* patchField = panel->findChild<QWidget*>("file0");
    ASSERT_NE(patchField, nullptr);
    const QImage empty = patchField->grab().toImage();
    ui.fileLoaded("urn:korvane:lv2:instrument#loadSequence", "/music/song.kvs");
    EXPECT_EQ(patchField->grab().toImage(), empty);
    ui.fileLoaded("urn:korvane:lv2:instrument#loadPatch", "/music/bass1.kvp");
    EXPECT_NE(patchField->grab().toImage(), empty);
}

TEST(PluginWindowTest, InAHostWithQtAKnobTurnedIsAPortWriteAndAPortEventMovesIt) {
    int argc = 1;
    char name[] = "host";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);  // the host's own
    UiHost ui;
    turnAndFollow(ui);
    EXPECT_EQ(qApp, &app);  // the window made no application of its own
}

TEST(PluginWindowTest, InAHostWithoutQtTheWindowMakesItsOwnApplication) {
    ASSERT_EQ(qApp, nullptr);
    UiHost ui;
    EXPECT_NE(qApp, nullptr);
    turnAndFollow(ui);
}

TEST(PluginWindowTest, TheStepPageShowsThePhraseTheUserEditsAndFilesAreChosenToLoad) {
    int argc = 1;
    char name[] = "host";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    UiHost ui;
    QWidget* panel = ui.panel();
    ASSERT_NE(panel, nullptr);
    auto* page = panel->findChild<QWidget*>("StepPage");
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->isVisible());
    QTest::mouseClick(panel->findChild<QWidget*>("show_steps"), Qt::LeftButton);
    EXPECT_TRUE(page->isVisible());

    // The plugin's phrase: shown, and nothing goes back for it.
    PhraseView v;
    v.phrase = 2;
    v.steps = 5;
    v.direction = 3;
    for (int s = 0; s < kViewSteps; ++s) {
        v.note[s] = 13;
        v.octave[s] = 3;
        v.play[s] = true;
    }
    v.note[4] = 20;
    v.octave[4] = 5;
    const size_t sent = ui.atoms.size();
    ui.phraseShown(v);
    EXPECT_EQ(ui.atoms.size(), sent);
    const auto text = [&](const char* field) { return panel->findChild<QLineEdit*>(field)->text().toStdString(); };
    // Position 20 at octave +0 is key 69 in equal temperament; the table calls it G4.
    EXPECT_EQ(text("noteName5"), "A4");
    EXPECT_EQ(text("offset5"), "+2");
    ui.portEvent("tuning", 1.0f);
    EXPECT_EQ(text("noteName5"), "G4");
    EXPECT_EQ(text("noteName1"), "C4");

    // The user's edits, each one message naming its field, step and value.
    struct Case {
        const char* view;
        Qt::Key key;  // or a click
        LV2_URID field;
        int32_t step, value;
    };
    const Uris& u = ui.uris;
    const std::vector<Case> cases = {
        {"play3", Qt::Key_unknown, u.stepPlay, 3, 0},     {"stretch16", Qt::Key_unknown, u.stepStretch, 16, 1},
        {"note5", Qt::Key_Up, u.stepNote, 5, 21},          {"octave5", Qt::Key_Down, u.stepOctave, 5, 4},
        {"phrase7", Qt::Key_unknown, u.currentPhrase, 0, 7}, {"reverse", Qt::Key_unknown, u.phraseDirection, 0, 2},
        {"gate", Qt::Key_End, u.phraseGate, 0, 32768},
    };
    for (const Case& c : cases) {
        auto* w = panel->findChild<QWidget*>(c.view);
        ASSERT_NE(w, nullptr) << c.view;
        if (c.key == Qt::Key_unknown) {
            QTest::mouseClick(w, Qt::LeftButton);
        } else {
            w->setFocus();
            QTest::keyClick(w, c.key);
        }
        ui.idle->idle(ui.handle);
        ASSERT_NE(ui.lastObject(), nullptr);
        const auto e = readSequenceEdit(u, ui.lastObject());
        ASSERT_TRUE(e.has_value()) << c.view;
        EXPECT_EQ(e->field, c.field) << c.view;
        EXPECT_EQ(e->step, c.step) << c.view;
        EXPECT_EQ(e->value, c.value) << c.view;
    }

    // Copy and Paste, from the page's pop-up menu.
    auto* menu = page->findChild<QMenu*>("stepMenu");
    ASSERT_NE(menu, nullptr);
    for (const auto& [item, field] : {std::pair{0, u.copyPhrase}, std::pair{1, u.pastePhrase}}) {
        menu->actions().at(item)->trigger();
        const auto e = readSequenceEdit(u, ui.lastObject());
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->field, field);
    }

    // The load buttons: the dialog's choice goes to the plugin as its file property; a mapping
    // chosen through the scale's button goes as the mapping.
    korvane::testing::TempDir tmp;
    for (const auto& [button, file, property] :
         {std::tuple{"load0", "bass.kvp", u.loadPatch}, std::tuple{"load2", "all.kvb", u.loadState},
          std::tuple{"load3", "keys.kbm", u.loadMapping}}) {
        const std::string path = tmp.path(file);
        korvane::testing::writeText(path, "x");
        QTest::mouseClick(panel->findChild<QWidget*>(button), Qt::LeftButton);
        auto* dialog = panel->findChild<QFileDialog*>("loadDialog");
        ASSERT_NE(dialog, nullptr) << button;
        dialog->selectFile(QString::fromStdString(path));
        static_cast<QDialog*>(dialog)->accept();  // its own accept: the choice checked, then taken
        ui.idle->idle(ui.handle);
        const LV2_Atom_Object* obj = ui.lastObject();
        ASSERT_EQ(obj->body.otype, u.patch_Set) << button;
        const LV2_Atom *key = nullptr, *value = nullptr;
        lv2_atom_object_get(obj, u.patch_property, &key, u.patch_value, &value, 0);
        ASSERT_TRUE(key && value);
        EXPECT_EQ(reinterpret_cast<const LV2_Atom_URID*>(key)->body, property) << button;
        EXPECT_EQ(value->type, u.atom_Path);
        EXPECT_STREQ(static_cast<const char*>(LV2_ATOM_BODY_CONST(value)), path.c_str());
    }
}

}  // namespace
