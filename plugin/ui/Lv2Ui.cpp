// The plugin window as an LV2 X11 UI: the panel's native window is embedded in the window the
// host gives (ui:parent), the host drives Qt's events through the idle interface, and a Qt
// application is made only when the host's process has none.
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include <QApplication>
#include <QWindow>
#include <array>
#include <cstring>
#include <memory>
#include <optional>

#include "plugin/ControlPorts.h"
#include "plugin/SequenceMessages.h"
#include "plugin/Uris.h"
#include "plugin/ui/PluginPanel.h"

namespace korvane::plugin_ui {
namespace {

// One open window, handed to the host as its handle. Members are destroyed from the last to the
// first, so ownApplication stays at the top: the panel's widgets must be gone before the
// QApplication is.
struct Window {
    std::unique_ptr<QApplication> ownApplication;
    std::unique_ptr<Uris> uris;
    LV2_URID_Map* map = nullptr;
    LV2UI_Write_Function write = nullptr;
    LV2UI_Controller controller = nullptr;
    QWindow* host = nullptr;  // the host's parent window, as Qt knows it
    std::unique_ptr<PluginPanel> panel;
};

// QApplication keeps a reference to these for its whole life.
int gArgc = 1;
// A writable array, because argv takes char* and not const char*.
char gName[] = "korvane";
char* gArgv[] = {gName, nullptr};

// One message to the plugin's event input, forged by fill into a buffer of its own.
template <class Fill>
void send(Window& w, Fill fill) {
    // Atoms need 8-byte alignment. The longest path loadFile lets through, 4095 characters, makes
    // an object of about 4160 bytes, which fits in these 4352.
    alignas(8) uint8_t buffer[4096 + 256];
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, w.map);
    lv2_atom_forge_set_buffer(&forge, buffer, sizeof buffer);
    // A message that did not fit is dropped whole, never sent in part.
    if (!fill(forge)) return;
    const auto* msg = reinterpret_cast<const LV2_Atom*>(buffer);
    // The total size counts the atom's 8-byte header as well: the empty patch:Get of askForFiles
    // goes out as 16 bytes.
    w.write(w.controller, kEventsPort, lv2_atom_total_size(msg), w.uris->atom_eventTransfer, msg);
}

// The file properties, in the panel's order of kinds.
std::array<LV2_URID, 5> fileProperties(const Uris& u) {
    // A kind is the index here: 0 patch, 1 sequence, 2 state, 3 scale, 4 keyboard mapping.
    // loadFile and portEvent both use this order, and so do the panel's captions.
    return {u.loadPatch, u.loadSequence, u.loadState, u.loadScale, u.loadMapping};
}

// Asks the plugin for the files it has loaded and the phrase it shows.
void askForFiles(Window& w) {
    // The object carries no property, so it is not limited to one file. The answers arrive through
    // portEvent.
    send(w, [&](LV2_Atom_Forge& f) {
        LV2_Atom_Forge_Frame frame;
        if (!lv2_atom_forge_object(&f, &frame, 0, w.uris->patch_Get)) return false;
        lv2_atom_forge_pop(&f, &frame);
        return true;
    });
}

void loadFile(Window& w, int kind, const std::string& path) {
    // kind indexes the five properties, and the limit on the path keeps the message within send's
    // buffer.
    if (kind < 0 || kind >= 5 || path.empty() || path.size() >= 4096) return;
    send(w, [&](LV2_Atom_Forge& f) {
        const Uris& u = *w.uris;
        LV2_Atom_Forge_Frame frame;
        if (!lv2_atom_forge_object(&f, &frame, 0, u.patch_Set)) return false;
        lv2_atom_forge_key(&f, u.patch_property);
        lv2_atom_forge_urid(&f, fileProperties(u)[kind]);
        lv2_atom_forge_key(&f, u.patch_value);
        // Only this write is checked, since it alone varies in size: what precedes it takes 48
        // bytes.
        const bool ok = lv2_atom_forge_path(&f, path.c_str(), static_cast<uint32_t>(path.size() + 1));
        lv2_atom_forge_pop(&f, &frame);
        return ok;
    });
}

void editSequence(Window& w, StepPage::Edit what, int step, int32_t value) {
    const Uris& u = *w.uris;
    // Indexed by the value of StepPage::Edit, so the entries must keep the order of its
    // enumerators, and a new enumerator needs its entry here.
    const LV2_URID fields[] = {u.stepNote,   u.stepOctave,      u.stepPlay,      u.stepStretch, u.phraseSteps,
                               u.phraseGate, u.phraseDirection, u.currentPhrase, u.copyPhrase,  u.pastePhrase};
    const SequenceEdit e{fields[static_cast<size_t>(what)], step, value};
    send(w, [&](LV2_Atom_Forge& f) { return forgeSequenceEdit(f, u, e); });
}

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) {
    void* parent = nullptr;
    LV2_URID_Map* map = nullptr;
    const LV2UI_Resize* resize = nullptr;
    // The feature list ends with a null pointer, and the list itself may be null.
    for (int i = 0; features && features[i]; ++i) {
        if (!std::strcmp(features[i]->URI, LV2_UI__parent)) parent = features[i]->data;
        if (!std::strcmp(features[i]->URI, LV2_URID__map)) map = static_cast<LV2_URID_Map*>(features[i]->data);
        if (!std::strcmp(features[i]->URI, LV2_UI__resize)) resize = static_cast<const LV2UI_Resize*>(features[i]->data);
    }
    // Without the map no message can be forged or recognised, so the window is refused. The parent
    // and the resize feature are optional.
    if (map == nullptr) return nullptr;
    auto w = std::make_unique<Window>();
    // Must come before the panel, as Qt allows no widget without an application.
    if (qApp == nullptr) w->ownApplication = std::make_unique<QApplication>(gArgc, gArgv);
    w->map = map;
    w->uris = std::make_unique<Uris>(map);
    w->write = write;
    w->controller = controller;
    // The hooks keep this plain pointer. It stays good after release() below, and the panel that
    // holds the hooks is destroyed before the Window.
    Window* self = w.get();
    PluginPanel::Hooks hooks;
    hooks.writePort = [self](uint32_t index, float value) {
        // Format 0 means a single float for a control port.
        self->write(self->controller, index, sizeof(float), 0, &value);
    };
    hooks.editSequence = [self](StepPage::Edit what, int step, int32_t value) { editSequence(*self, what, step, value); };
    hooks.loadFile = [self](int kind, const std::string& path) { loadFile(*self, kind, path); };
    w->panel = std::make_unique<PluginPanel>(std::move(hooks));
    PluginPanel& panel = *w->panel;
    // windowHandle() is null until winId() has made the native window, and the parent is set
    // before show() so that the panel does not first appear as a window of its own.
    if (parent != nullptr) {
        panel.winId();  // a native window, to be parented
        w->host = QWindow::fromWinId(reinterpret_cast<WId>(parent));
        panel.windowHandle()->setParent(w->host);
    }
    panel.show();
    if (resize) resize->ui_resize(resize->handle, panel.width(), panel.height());
    *widget = reinterpret_cast<LV2UI_Widget>(panel.winId());
    askForFiles(*w);
    // The host holds the Window from here until it calls cleanup.
    return w.release();
}

void cleanup(LV2UI_Handle h) {
    auto* w = static_cast<Window*>(h);
    // The panel goes first: its native window is a child of host, and deleting host would delete
    // that child under the panel. The application, if ours, goes last with the Window.
    w->panel.reset();
    delete w->host;
    delete w;
}

void portEvent(LV2UI_Handle h, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    auto* w = static_cast<Window*>(h);
    // Control ports arrive as format 0 with one float; another size is ignored.
    if (format == 0) {
        if (size == sizeof(float)) w->panel->setPort(port, *static_cast<const float*>(buffer));
        return;
    }
    const Uris& u = *w->uris;
    // The size is checked before the atom's header is read for its type.
    if (format != u.atom_eventTransfer || port != notifyPortIndex() || size < sizeof(LV2_Atom)) return;
    const auto* atom = static_cast<const LV2_Atom*>(buffer);
    if (atom->type != u.atom_Object && atom->type != u.atom_Blank) return;
    const auto* obj = reinterpret_cast<const LV2_Atom_Object*>(atom);
    // A phrase is tried first; any other object gives nothing here and goes on to be read as a
    // file's patch:Set.
    if (const std::optional<PhraseView> v = readPhraseView(u, obj)) return w->panel->setPhrase(*v);
    if (obj->body.otype != u.patch_Set) return;
    const LV2_Atom *property = nullptr, *value = nullptr;
    // Keys that are missing leave their pointers null; the final 0 ends the list of keys.
    lv2_atom_object_get(obj, u.patch_property, &property, u.patch_value, &value, 0);
    if (!property || property->type != u.atom_URID || !value || value->type != u.atom_Path || value->size == 0) return;
    const LV2_URID key = reinterpret_cast<const LV2_Atom_URID*>(property)->body;
    const std::array<LV2_URID, 5> kinds = fileProperties(u);
    for (int k = 0; k < 5; ++k)
        if (kinds[k] == key) {
            const char* path = static_cast<const char*>(LV2_ATOM_BODY_CONST(value));
            // The length stops at the first NUL or at the atom's size, so a path reads the same
            // with or without its terminator: "a.scl" in 6 bytes gives 5 characters.
            w->panel->setFile(k, std::string(path, strnlen(path, value->size)));
        }
}

// Runs the events of the whole application, not just this window's. Returning 0 tells the host
// that the window is still open.
int idle(LV2UI_Handle) {
    QApplication::processEvents();
    return 0;
}

const void* extensionData(const char* uri) {
    // Static, because the host goes on using the pointer after this call returns.
    static const LV2UI_Idle_Interface idleInterface = {idle};
    if (!std::strcmp(uri, LV2_UI__idleInterface)) return &idleInterface;
    return nullptr;
}

const LV2UI_Descriptor kDescriptor = {KORVANE__ui, instantiate, cleanup, portEvent, extensionData};

}  // namespace
}  // namespace korvane::plugin_ui

// Hosts ask for index 0, 1 and so on until they get null, so one descriptor means null from 1 up.
LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    return index == 0 ? &korvane::plugin_ui::kDescriptor : nullptr;
}
