// The LV2 binding: the descriptor, the host's features, the event port, the worker and the
// state interface, over one KorvanePlugin per instance.
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/log/logger.h>
#include <lv2/state/state.h>
#include <lv2/worker/worker.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>
#include <new>
#include <string>

#include "plugin/KorvanePlugin.h"
#include "plugin/Uris.h"

namespace korvane {
namespace {

constexpr size_t kMaxPath = 4096;
constexpr int kFileKinds = 5;  // FileKind's

struct Instance {
    std::unique_ptr<KorvanePlugin> plugin;
    std::unique_ptr<Uris> uris;
    LV2_Log_Logger logger{};
    LV2_Worker_Schedule* schedule = nullptr;
    const LV2_Atom_Sequence* events = nullptr;
    LV2_Atom_Sequence* notify = nullptr;
    LV2_Atom_Forge forge{};
    float* out = nullptr;
    uint32_t blockFrames = 0;
    // The file last loaded of each kind (the audio thread's), and whether the notify port is
    // still to announce it.
    char loaded[kFileKinds][kMaxPath] = {};
    bool announce[kFileKinds] = {};
    // The current phrase as the notify port last gave it, and whether to give it again anyway.
    PhraseView shown;
    bool announceView = true;
};

LV2_URID fileProperty(const Uris& u, int kind) {
    const LV2_URID properties[kFileKinds] = {u.loadPatch, u.loadSequence, u.loadState, u.loadScale, u.loadMapping};
    return properties[kind];
}

// A load request as the worker gets it: the kind, then the path with its terminating zero.
struct LoadRequest {
    FileKind kind;
    char path[1];
};

// A host without a log feature leaves logger.log null, and the line is dropped; the LV2 helpers
// would otherwise print it to stderr. The line goes in as an argument to %s, so a percent sign in
// a file path is not taken for a format.
void logLine(Instance& in, bool error, const std::string& line) {
    if (in.logger.log == nullptr) return;
    if (error)
        lv2_log_error(&in.logger, "Korvane: %s\n", line.c_str());
    else
        lv2_log_note(&in.logger, "Korvane: %s\n", line.c_str());
}

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features) {
    const LV2_URID_Map* map = nullptr;
    LV2_Log_Log* log = nullptr;
    LV2_Worker_Schedule* schedule = nullptr;
    for (int i = 0; features && features[i]; ++i) {
        if (!std::strcmp(features[i]->URI, LV2_URID__map)) map = static_cast<const LV2_URID_Map*>(features[i]->data);
        if (!std::strcmp(features[i]->URI, LV2_LOG__log)) log = static_cast<LV2_Log_Log*>(features[i]->data);
        if (!std::strcmp(features[i]->URI, LV2_WORKER__schedule))
            schedule = static_cast<LV2_Worker_Schedule*>(features[i]->data);
    }
    auto in = std::make_unique<Instance>();
    lv2_log_logger_init(&in->logger, const_cast<LV2_URID_Map*>(map), log);
    if (map == nullptr) {
        logLine(*in, true, "the host gives no urid:map");
        return nullptr;
    }
    try {
        in->plugin = std::make_unique<KorvanePlugin>(rate);
    } catch (const std::exception& e) {
        logLine(*in, true, "cannot run at " + std::to_string(rate) + " Hz: " + e.what());
        return nullptr;
    }
    in->uris = std::make_unique<Uris>(map);
    lv2_atom_forge_init(&in->forge, const_cast<LV2_URID_Map*>(map));
    in->schedule = schedule;
    if (schedule == nullptr) logLine(*in, false, "the host has no worker: the file properties load nothing");
    return in.release();
}

void connectPort(LV2_Handle h, uint32_t port, void* data) {
    Instance& in = *static_cast<Instance*>(h);
    switch (port) {
        case kEventsPort:
            in.events = static_cast<const LV2_Atom_Sequence*>(data);
            break;
        case kOutputPort:
            in.out = static_cast<float*>(data);
            break;
        case kLatencyPort:
            in.plugin->connectLatency(static_cast<float*>(data));
            break;
        default:
            if (port == notifyPortIndex())
                in.notify = static_cast<LV2_Atom_Sequence*>(data);
            else if (port == stepPortIndex())
                in.plugin->connectStep(static_cast<float*>(data));
            else if (port >= kFirstControlPort && port - kFirstControlPort < controlPorts().size())
                in.plugin->connectControl(port - kFirstControlPort, static_cast<const float*>(data));
    }
}

void activate(LV2_Handle h) { static_cast<Instance*>(h)->plugin->activate(); }

// Reads any of the four numeric atom types as a double. ok tells a real 0 from an atom of another
// type, which also returns 0.
double number(const Uris& u, const LV2_Atom* a, bool& ok) {
    ok = true;
    if (a->type == u.atom_Float) return reinterpret_cast<const LV2_Atom_Float*>(a)->body;
    if (a->type == u.atom_Double) return reinterpret_cast<const LV2_Atom_Double*>(a)->body;
    if (a->type == u.atom_Int) return reinterpret_cast<const LV2_Atom_Int*>(a)->body;
    if (a->type == u.atom_Long) return static_cast<double>(reinterpret_cast<const LV2_Atom_Long*>(a)->body);
    ok = false;
    return 0;
}

// Turns a host position into a report in which a null pointer means "not given", so a host may
// send just the fields that changed.
void position(Instance& in, uint32_t frame, const LV2_Atom_Object* obj) {
    const Uris& u = *in.uris;
    const LV2_Atom *bar = nullptr, *barBeat = nullptr, *beatsPerBar = nullptr, *beatUnit = nullptr, *bpm = nullptr,
                   *speed = nullptr;
    lv2_atom_object_get(obj, u.time_bar, &bar, u.time_barBeat, &barBeat, u.time_beatsPerBar, &beatsPerBar,
                        u.time_beatUnit, &beatUnit, u.time_beatsPerMinute, &bpm, u.time_speed, &speed, 0);
    // The report points into this array, so its pointers hold only until transport returns.
    double values[6];
    const LV2_Atom* atoms[6] = {bar, barBeat, beatsPerBar, beatUnit, bpm, speed};
    const double* given[6] = {};
    // The order in atoms must match the indices read into r below. A field that is absent or not a
    // number keeps its null in given, and its slot in values is never read.
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        if (atoms[i]) values[i] = number(u, atoms[i], ok);
        if (ok) given[i] = &values[i];
    }
    HostTransport::Report r;
    r.bar = given[0];
    r.barBeat = given[1];
    r.beatsPerBar = given[2];
    r.beatUnit = given[3];
    r.beatsPerMinute = given[4];
    r.speed = given[5];
    in.plugin->transport(frame, r);
}

void patchSet(Instance& in, const LV2_Atom_Object* obj) {
    const Uris& u = *in.uris;
    const LV2_Atom *property = nullptr, *value = nullptr;
    lv2_atom_object_get(obj, u.patch_property, &property, u.patch_value, &value, 0);
    if (!property || property->type != u.atom_URID || property->size < sizeof(LV2_URID)) return;
    const LV2_URID key = reinterpret_cast<const LV2_Atom_URID*>(property)->body;
    int kind = 0;
    while (kind < kFileKinds && fileProperty(u, kind) != key) ++kind;
    if (kind == kFileKinds) return;
    if (!value || value->type != u.atom_Path || value->size == 0 || in.schedule == nullptr) return;
    // The path with its zero, behind the kind, in a buffer the worker copies.
    const char* path = static_cast<const char*>(LV2_ATOM_BODY_CONST(value));
    const size_t len = strnlen(path, value->size);
    if (len == 0 || len >= 4096) return;
    alignas(8) char request[sizeof(FileKind) + 4096];
    request[0] = static_cast<char>(kind);  // FileKind's order
    std::memcpy(request + 1, path, len);
    request[1 + len] = '\0';
    in.schedule->schedule_work(in.schedule->handle, static_cast<uint32_t>(len + 2), request);
}

// The window's edit of the sequence, at its frame.
void sequenceEdit(Instance& in, uint32_t frame, const LV2_Atom_Object* obj) {
    const Uris& u = *in.uris;
    const std::optional<SequenceEdit> e = readSequenceEdit(u, obj);
    if (!e) return;
    KorvanePlugin& p = *in.plugin;
    const LV2_URID stepFields[] = {u.stepNote, u.stepOctave, u.stepPlay, u.stepStretch};
    for (size_t f = 0; f < std::size(stepFields); ++f)
        if (e->field == stepFields[f]) return p.editStep(frame, e->step, static_cast<StepField>(f), e->value);
    const LV2_URID phraseFields[] = {u.phraseSteps, u.phraseGate, u.phraseDirection};
    for (size_t f = 0; f < std::size(phraseFields); ++f)
        if (e->field == phraseFields[f]) return p.editPhrase(frame, static_cast<PhraseField>(f), e->value);
    if (e->field == u.currentPhrase) p.choosePhrase(frame, e->value);
    if (e->field == u.copyPhrase) p.copyPhrase(frame);
    if (e->field == u.pastePhrase) p.pastePhrase(frame);
}

// One piece of a block, with the events that fall in it.
void runPiece(Instance& in, float* out, uint32_t start, uint32_t frames) {
    const Uris& u = *in.uris;
    KorvanePlugin& p = *in.plugin;
    p.connectOutput(out + start);
    p.beginBlock(frames);
    if (in.events) {
        LV2_ATOM_SEQUENCE_FOREACH(in.events, ev) {
            const int64_t at = ev->time.frames;
            // Events before the piece went into an earlier one; those past the block's end go in at its end.
            if (at < start && start > 0) continue;
            if (at >= start + frames && start + frames < in.blockFrames) break;
            const uint32_t frame = at < start ? 0 : static_cast<uint32_t>(std::min<int64_t>(at - start, frames));
            if (ev->body.type == u.midi_Event) {
                p.midi(frame, static_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(&ev->body)), ev->body.size);
            } else if (ev->body.type == u.atom_Object || ev->body.type == u.atom_Blank) {
                const auto* obj = reinterpret_cast<const LV2_Atom_Object*>(&ev->body);
                if (obj->body.otype == u.time_Position)
                    position(in, frame, obj);
                else if (obj->body.otype == u.patch_Set && start == 0)
                    patchSet(in, obj);
                else if (obj->body.otype == u.sequenceEdit)
                    sequenceEdit(in, frame, obj);
                else if (obj->body.otype == u.patch_Get && start == 0) {
                    for (int k = 0; k < kFileKinds; ++k) in.announce[k] = in.loaded[k][0] != '\0';
                    in.announceView = true;
                }
            }
        }
    }
    p.endBlock();
}

// The files announced on the notify port: a patch:Set of the property with the file's path
// each, at frame 0.
void writeNotify(Instance& in) {
    if (in.notify == nullptr) return;
    const Uris& u = *in.uris;
    LV2_Atom_Forge& f = in.forge;
    // The host gives the room in the sequence's size; it is refilled every block.
    lv2_atom_forge_set_buffer(&f, reinterpret_cast<uint8_t*>(in.notify), sizeof(LV2_Atom) + in.notify->atom.size);
    LV2_Atom_Forge_Frame seq;
    if (!lv2_atom_forge_sequence_head(&f, &seq, 0)) return;
    for (int k = 0; k < kFileKinds; ++k) {
        if (!in.announce[k]) continue;
        LV2_Atom_Forge_Frame obj;
        const auto len = static_cast<uint32_t>(strnlen(in.loaded[k], kMaxPath - 1));
        if (!lv2_atom_forge_frame_time(&f, 0) || !lv2_atom_forge_object(&f, &obj, 0, u.patch_Set)) break;
        lv2_atom_forge_key(&f, u.patch_property);
        lv2_atom_forge_urid(&f, fileProperty(u, k));
        lv2_atom_forge_key(&f, u.patch_value);
        if (!lv2_atom_forge_path(&f, in.loaded[k], len + 1)) break;  // no room: again next block
        lv2_atom_forge_pop(&f, &obj);
        in.announce[k] = false;
    }
    // The current phrase, whenever it differs from what was last given: an edit, a load, a
    // pass that made another phrase current, a restored state.
    const PhraseView view = in.plugin->phraseView();
    // Forged only where it fits whole (it takes some 460 bytes); else again next block.
    constexpr uint32_t kViewRoom = 512;
    if ((in.announceView || !(view == in.shown)) && f.size - f.offset >= kViewRoom) {
        if (lv2_atom_forge_frame_time(&f, 0) && forgePhraseView(f, u, view)) {
            in.shown = view;
            in.announceView = false;
        }
    }
    lv2_atom_forge_pop(&f, &seq);
}

void run(LV2_Handle h, uint32_t frames) {
    Instance& in = *static_cast<Instance*>(h);
    if (in.out == nullptr) return;
    in.blockFrames = frames;
    // Longer blocks in pieces: the result is the same, as the engine's output does not depend
    // on how it is cut.
    // A block of no frames still takes its events.
    uint32_t start = 0;
    do {
        runPiece(in, in.out, start, std::min(frames - start, KorvanePlugin::kMaxBlock));
        start += KorvanePlugin::kMaxBlock;
    } while (start < frames);
    writeNotify(in);
}

LV2_Worker_Status work(LV2_Handle h, LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle rh,
                       uint32_t size, const void* data) {
    Instance& in = *static_cast<Instance*>(h);
    const char* bytes = static_cast<const char*>(data);
    if (size < 2 || static_cast<uint8_t>(bytes[0]) >= kFileKinds) return LV2_WORKER_ERR_UNKNOWN;
    const auto kind = static_cast<FileKind>(bytes[0]);
    const std::string path(bytes + 1, strnlen(bytes + 1, size - 1));
    std::string line;
    bool ok = false;
    try {
        line = in.plugin->loadFile(kind, path);
        ok = line.rfind("LOAD ", 0) == 0;
    } catch (const std::exception& e) {
        line = std::string("cannot load ") + path + ": " + e.what();
    }
    logLine(in, !ok, line);
    // The loaded bytes wait in the plugin for the next block start; the response only names
    // the file, for the notify port.
    if (ok) respond(rh, static_cast<uint32_t>(std::min(size, static_cast<uint32_t>(kMaxPath))), data);
    return LV2_WORKER_SUCCESS;
}

LV2_Worker_Status workResponse(LV2_Handle h, uint32_t size, const void* data) {
    Instance& in = *static_cast<Instance*>(h);
    const char* bytes = static_cast<const char*>(data);
    if (size < 2 || static_cast<uint8_t>(bytes[0]) >= kFileKinds) return LV2_WORKER_SUCCESS;
    const int kind = bytes[0];
    const size_t len = strnlen(bytes + 1, std::min<size_t>(size - 1, kMaxPath - 1));
    std::memcpy(in.loaded[kind], bytes + 1, len);
    in.loaded[kind][len] = '\0';
    in.announce[kind] = true;
    return LV2_WORKER_SUCCESS;
}

LV2_State_Status save(LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle sh, uint32_t,
                      const LV2_Feature* const*) {
    Instance& in = *static_cast<Instance*>(h);
    try {
        // saveState may be called while run is running, so no lock is taken. The vector must
        // outlive the store call below.
        const std::vector<uint8_t> bytes = in.plugin->saveState().encode();
        // Marked portable because the encoding is little-endian on every machine.
        return store(sh, in.uris->state, bytes.data(), bytes.size(), in.uris->stateChunk,
                     LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    } catch (const std::exception& e) {
        logLine(in, true, std::string("cannot save the state: ") + e.what());
        return LV2_STATE_ERR_UNKNOWN;
    }
}

LV2_State_Status restore(LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle sh, uint32_t,
                         const LV2_Feature* const*) {
    Instance& in = *static_cast<Instance*>(h);
    size_t size = 0;
    uint32_t type = 0, flags = 0;
    const void* data = retrieve(sh, in.uris->state, &size, &type, &flags);
    if (data == nullptr) return LV2_STATE_ERR_NO_PROPERTY;
    const char* why = "a damaged state (wrong type)";
    std::optional<PluginState> s;
    if (type == in.uris->stateChunk) {
        static const std::vector<int32_t> starts = [] {
            std::vector<int32_t> v;
            for (const ControlPort& p : controlPorts()) v.push_back(p.start);
            return v;
        }();
        s = PluginState::decode(static_cast<const uint8_t*>(data), size, starts, &why);
    }
    if (!s) {
        // Only the plugin's own part is refused: what the host restores itself (its port
        // values) still applies, so the line claims no more than this.
        logLine(in, true, std::string("saved patch and sequence not restored, the loaded ones kept: ") + why);
        return LV2_STATE_ERR_BAD_TYPE;
    }
    in.plugin->restoreState(*s);
    return LV2_STATE_SUCCESS;
}

const void* extensionData(const char* uri) {
    // Static, because the host keeps the returned pointers after the call.
    static const LV2_Worker_Interface worker = {work, workResponse, nullptr};
    static const LV2_State_Interface state = {save, restore};
    if (!std::strcmp(uri, LV2_WORKER__interface)) return &worker;
    if (!std::strcmp(uri, LV2_STATE__interface)) return &state;
    return nullptr;
}

void deactivate(LV2_Handle) {}

// Balances the release in instantiate; the plugin and the URID table go with the instance.
void cleanup(LV2_Handle h) { delete static_cast<Instance*>(h); }

const LV2_Descriptor kDescriptor = {KORVANE_URI, instantiate, connectPort, activate, run,
                                    deactivate,  cleanup,     extensionData};

}  // namespace
}  // namespace korvane

// Hosts count up from index 0 until they get null, so this library offers one plugin.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? &korvane::kDescriptor : nullptr;
}
