// A small LV2 host over lilv for the plugin's tests: it loads the bundle from the build tree
// (LV2_PATH), maps URIs, runs the worker between blocks (as a host's worker thread would, but
// deterministically), collects the log, builds each block's event sequence and saves and
// restores state.
#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/log/log.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <array>
#include <cstdarg>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "plugin/SequenceMessages.h"

namespace korvane::test {

// Stands in for an LV2 host, so that a test can drive the built plugin block by block on one
// thread. One shared lilv world finds the plugin, and an instance on top of it owns the port
// buffers, the host features and the queues between them. In a block, the events are forged into
// the input buffer, the plugin runs, its notify buffer is read, and then queued work is carried
// out and answered. Both sides turn URIs into numbers through the instance's one map, so an id
// means the same thing in events, notifications and state. Control values are plain floats that
// the plugin reads in place.
inline constexpr const char* kPluginUri = "urn:korvane:lv2:instrument";

// The world with the bundle loaded; one per test program.
class Lv2World {
public:
    // The node is needed for the lookup alone and is freed after it. If no bundle on the path has
    // the URI, plugin_ stays null, which the instance's constructor turns into an exception.
    Lv2World() {
        world_ = lilv_world_new();
        lilv_world_load_all(world_);
        LilvNode* uri = lilv_new_uri(world_, kPluginUri);
        plugin_ = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), uri);
        lilv_node_free(uri);
    }
    ~Lv2World() { lilv_world_free(world_); }
    Lv2World(const Lv2World&) = delete;
    Lv2World& operator=(const Lv2World&) = delete;

    LilvWorld* world() const { return world_; }
    const LilvPlugin* plugin() const { return plugin_; }

    // Built on first use and kept until the program exits, so it outlives the instances that tests
    // create as locals. Loading the bundles therefore happens once.
    static Lv2World& get() {
        static Lv2World w;
        return w;
    }

private:
    LilvWorld* world_ = nullptr;
    const LilvPlugin* plugin_ = nullptr;
};

// Ids are positions in uris_ plus one: the first URI mapped gets 1, the second 2. That leaves 0
// free, which LV2 reserves for "no id".
class UridMap {
public:
    LV2_URID map(const char* uri) {
        auto it = ids_.find(uri);
        if (it != ids_.end()) return it->second;
        uris_.emplace_back(uri);
        // The URI is appended before the size is read, so the new id is the count including it,
        // and unmap finds it again at id - 1.
        return ids_[uri] = static_cast<LV2_URID>(uris_.size());
    }
    const char* unmap(LV2_URID id) const { return id >= 1 && id <= uris_.size() ? uris_[id - 1].c_str() : nullptr; }

    // The feature carries this object's address, so the map has to stay where it was built; a
    // copy's features would still call into the original.
    LV2_URID_Map mapFeature{this, [](LV2_URID_Map_Handle h, const char* uri) {
                                return static_cast<UridMap*>(h)->map(uri);
                            }};
    LV2_URID_Unmap unmapFeature{this, [](LV2_URID_Unmap_Handle h, LV2_URID id) {
                                    return static_cast<UridMap*>(h)->unmap(id);
                                }};

private:
    std::map<std::string, LV2_URID> ids_;
    std::vector<std::string> uris_;
};

// One event of a block, at a frame within it.
struct HostEvent {
    // The kind decides which of the fields below are read when the block is forged; the rest are
    // ignored. A kGet event uses none but the frame.
    enum Kind { kMidi, kPosition, kLoad, kEdit, kGet } kind = kMidi;
    uint32_t frame = 0;
    uint8_t midi[3] = {};
    // kPosition
    double bar = 0, barBeat = 0, bpm = 120, speed = 1;
    // kLoad: property (urn:...#loadPatch etc.) and path; kEdit: property is the field's URI
    std::string property, path;
    int32_t step = 0, value = 0;  // kEdit
};

// One plugin instance with its host side. Ports 0, 1 and 2 are taken by index as events, audio
// output and latency; the notify port is found by its symbol, and each other port from 3 on is
// bound to a float in controls_. After a failed instantiation only ok() is meaningful, so test it
// before using anything else.
class Lv2Instance {
public:
    static constexpr uint32_t kMaxBlock = 8192;

    explicit Lv2Instance(double rate = 44100) : rate_(rate) {
        const LilvPlugin* p = Lv2World::get().plugin();
        if (p == nullptr) throw std::runtime_error("plugin not found on LV2_PATH");
        // LV2 wants this list to end in a null pointer. The features point at members, whose
        // initializers have all run before this body starts.
        features_ = {&mapF_, &unmapF_, &logF_, &scheduleF_, nullptr};
        instance_ = lilv_plugin_instantiate(p, rate, features_.data());
        // Leaves instance_ null and the buffers empty instead of throwing, so that a test can
        // check ok() for a refused instantiation.
        if (instance_ == nullptr) return;
        const uint32_t n = lilv_plugin_get_num_ports(p);
        // Sized once and never again: the plugin is given the addresses of these elements below,
        // and a reallocation would leave it with dangling ones. The same holds for the output,
        // event and notify buffers.
        controls_.assign(n, 0.0f);
        std::vector<float> mins(n), maxs(n), defs(n);
        lilv_plugin_get_port_ranges_float(p, mins.data(), maxs.data(), defs.data());
        for (uint32_t i = 3; i < n; ++i) controls_[i] = defs[i];
        out_.assign(kMaxBlock, 0.0f);
        events_.resize(64 * 1024);
        lilv_instance_connect_port(instance_, 0, events_.data());
        lilv_instance_connect_port(instance_, 1, out_.data());
        lilv_instance_connect_port(instance_, 2, &latency_);
        LilvNode* notify = lilv_new_string(Lv2World::get().world(), "notify");
        const LilvPort* np = lilv_plugin_get_port_by_symbol(p, notify);
        lilv_node_free(notify);
        // When there is no such port the index becomes n, which the loop below never reaches, so
        // nothing is bound to the notify buffer.
        notifyIndex_ = np ? lilv_port_get_index(p, np) : n;
        notify_.resize(8 * 1024);
        for (uint32_t i = 3; i < n; ++i)
            lilv_instance_connect_port(instance_, i, i == notifyIndex_ ? static_cast<void*>(notify_.data()) : &controls_[i]);
        // Output control ports (the step) write into their control slot, which nothing reads back.
        worker_ = static_cast<const LV2_Worker_Interface*>(
            lilv_instance_get_extension_data(instance_, LV2_WORKER__interface));
        // Comes after the ports are connected, so the plugin has its buffers in place by the time
        // it may first run.
        lilv_instance_activate(instance_);
    }
    // The body runs before the members are destroyed, so the plugin can still use its ports, the
    // log and the map while it shuts down.
    ~Lv2Instance() {
        if (instance_) {
            lilv_instance_deactivate(instance_);
            lilv_instance_free(instance_);
        }
    }
    Lv2Instance(const Lv2Instance&) = delete;
    Lv2Instance& operator=(const Lv2Instance&) = delete;

    bool ok() const { return instance_ != nullptr; }
    LilvInstance* lilv() const { return instance_; }
    UridMap& uris() { return map_; }
    const std::vector<std::string>& log() const { return log_; }
    float latency() const { return latency_; }

    // The control port of this symbol.
    float& control(const std::string& symbol) {
        // The reference leads straight into the slot the plugin reads, so a value written through
        // it takes effect at the next run, with no further call. An unknown symbol throws.
        const LilvPlugin* p = Lv2World::get().plugin();
        LilvNode* s = lilv_new_string(Lv2World::get().world(), symbol.c_str());
        const LilvPort* port = lilv_plugin_get_port_by_symbol(p, s);
        lilv_node_free(s);
        if (port == nullptr) throw std::runtime_error("no port " + symbol);
        return controls_[lilv_port_get_index(p, port)];
    }

    // Runs one block; the worker's requests made in it are done before the next one.
    const float* run(uint32_t frames, const std::vector<HostEvent>& events = {}) {
        // The notifications are read before the worker runs, so whatever the plugin reports
        // because of a worker response shows up in a later block. The returned pointer is to the
        // instance's own buffer, which the next run overwrites.
        prepare(events);
        runOnly(frames);
        collectNotifications();
        runWorker();
        return out_.data();
    }
    // The parts of run: the block's events, the plugin's run alone, then the worker.
    void prepare(const std::vector<HostEvent>& events) { forgeEvents(events); }
    void runOnly(uint32_t frames) {
        if (frames > kMaxBlock) throw std::runtime_error("block too long");
        // The notify port's room, as a host gives it: a chunk of the buffer's size.
        auto* seq = reinterpret_cast<LV2_Atom*>(notify_.data());
        // Set anew for each run, because the plugin replaces this header with that of its own
        // sequence. The size leaves out the header itself: 8192 words of 8 bytes less 8 gives
        // 65528. If the plugin writes nothing, the chunk type remains and collectNotifications
        // finds no sequence.
        seq->type = chunkType_;
        seq->size = static_cast<uint32_t>(notify_.size() * sizeof(uint64_t) - sizeof(LV2_Atom));
        lilv_instance_run(instance_, frames);
    }
    // The patch:Set messages of the notify port so far: property URI and path.
    const std::vector<std::pair<std::string, std::string>>& notifications() const { return notifications_; }
    // The phrase reports of the notify port so far.
    const std::vector<PhraseView>& phraseViews() const { return views_; }
    const float* output() const { return out_.data(); }

    // Restarts the plugin in place: the port connections, control values, and collected logs and
    // notifications on the host side are kept.
    void activate() {
        lilv_instance_deactivate(instance_);
        lilv_instance_activate(instance_);
    }

    // Does all the queued work first and then delivers the answers in the order they were made.
    // With nothing queued worker_ is not touched.
    void runWorker() {
        for (size_t i = 0; i < requestCount_; ++i)
            worker_->work(lilv_instance_get_handle(instance_), respond, this, requestSizes_[i], requests_[i].data());
        // Cleared before the answers go out, so a request the plugin makes while handling one
        // takes slot 0 and waits for the next call instead of being wiped.
        requestCount_ = 0;
        std::vector<std::vector<uint8_t>> responses;
        // Takes the answers out of the member, so they are delivered once and the loop walks a
        // list that nothing else appends to.
        responses.swap(responses_);
        for (const auto& r : responses)
            worker_->work_response(lilv_instance_get_handle(instance_), static_cast<uint32_t>(r.size()), r.data());
    }

    // lilv's state of the instance: port values and the plugin's own.
    LilvState* saveState() {
        // The caller owns the result and frees it with lilv_state_free. Port values come through
        // portValue, which reads the current control slots.
        return lilv_state_new_from_instance(Lv2World::get().plugin(), instance_, &mapF, nullptr, nullptr, nullptr,
                                            nullptr, portValue, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                                            features_.data());
    }
    // Port values land in the control slots and are seen by the plugin at its next run. Work the
    // plugin schedules while restoring is only queued, and is done by the next runWorker or run.
    void restoreState(const LilvState* state) {
        lilv_state_restore(state, instance_, setPortValue, this, 0, features_.data());
    }

    // Calls the plugin's restore with one property of the given bytes and type.
    int restoreRaw(const std::vector<uint8_t>& bytes, const char* type) {
        const auto* iface = static_cast<const LV2_State_Interface*>(
            lilv_instance_get_extension_data(instance_, LV2_STATE__interface));
        // Kept in members because the callback below has no captures and reaches them through its
        // handle; the bytes also stay valid after this call returns.
        raw_ = bytes;
        rawType_ = map_.map(type);
        return iface->restore(
            lilv_instance_get_handle(instance_),
            [](LV2_State_Handle h, uint32_t, size_t* size, uint32_t* type, uint32_t* flags) -> const void* {
                // The key is ignored, so whichever property the plugin asks for, it gets these
                // same bytes and type.
                auto* self = static_cast<Lv2Instance*>(h);
                *size = self->raw_.size();
                *type = self->rawType_;
                *flags = LV2_STATE_IS_POD;
                return self->raw_.data();
            },
            this, 0, features_.data());
    }

private:
    // Called from run(): copies into room kept for it, as a host's ring buffer would.
    static LV2_Worker_Status schedule(LV2_Worker_Schedule_Handle h, uint32_t size, const void* data) {
        auto* self = static_cast<Lv2Instance*>(h);
        // There are 8 slots of 4200 bytes: a ninth request before the worker runs, or one of 4201
        // bytes, is refused and leaves the queue as it was.
        if (self->requestCount_ == self->requests_.size() || size > self->requests_[0].size())
            return LV2_WORKER_ERR_NO_SPACE;
        std::memcpy(self->requests_[self->requestCount_].data(), data, size);
        self->requestSizes_[self->requestCount_++] = size;
        return LV2_WORKER_SUCCESS;
    }
    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle h, uint32_t size, const void* data) {
        auto* self = static_cast<Lv2Instance*>(h);
        const auto* b = static_cast<const uint8_t*>(data);
        // Copied, since the data belongs to the plugin's work call and is delivered only after
        // that has returned. One request may produce several answers.
        self->responses_.emplace_back(b, b + size);
        return LV2_WORKER_SUCCESS;
    }
    static int logPrintf(LV2_Log_Handle h, LV2_URID, const char* fmt, ...) {
        va_list args;
        va_start(args, fmt);
        char line[2048];
        // Text beyond 2047 characters is cut in the kept line, while the returned count is that of
        // the whole message, as printf would give it.
        const int n = std::vsnprintf(line, sizeof line, fmt, args);
        va_end(args);
        static_cast<Lv2Instance*>(h)->log_.emplace_back(line);
        return n;
    }
    // The list belongs to the caller, which also ends it, so there is no va_end here.
    static int logVprintf(LV2_Log_Handle h, LV2_URID, const char* fmt, va_list args) {
        char line[2048];
        const int n = std::vsnprintf(line, sizeof line, fmt, args);
        static_cast<Lv2Instance*>(h)->log_.emplace_back(line);
        return n;
    }
    static const void* portValue(const char* symbol, void* user, uint32_t* size, uint32_t* type) {
        auto* self = static_cast<Lv2Instance*>(user);
        *size = sizeof(float);
        *type = self->map_.map(LV2_ATOM__Float);
        // Points into controls_, so it remains valid after the return while lilv copies the value.
        return &self->control(symbol);
    }
    static void setPortValue(const char* symbol, void* user, const void* value, uint32_t size, uint32_t type) {
        auto* self = static_cast<Lv2Instance*>(user);
        // A value of another type or size is passed over and the port keeps what it had.
        if (size == sizeof(float) && type == self->map_.map(LV2_ATOM__Float))
            self->control(symbol) = *static_cast<const float*>(value);
    }

public:
    // The notify port's messages of the last block, into notifications().
    void collectNotifications() {
        // Adds to the lists without clearing them, so call it once for each block: a second call
        // would record the same messages again.
        const auto* seq = reinterpret_cast<const LV2_Atom_Sequence*>(notify_.data());
        if (seq->atom.type != map_.map(LV2_ATOM__Sequence)) return;
        LV2_ATOM_SEQUENCE_FOREACH(seq, ev) {
            if (ev->body.type != map_.map(LV2_ATOM__Object)) continue;
            const auto* obj = reinterpret_cast<const LV2_Atom_Object*>(&ev->body);
            if (const auto v = readPhraseView(uris_, obj)) views_.push_back(*v);
            if (obj->body.otype != map_.map(LV2_PATCH__Set)) continue;
            const LV2_Atom *property = nullptr, *value = nullptr;
            // The key and pointer pairs end at the 0. A key the object lacks leaves its pointer
            // null, which the next line filters out.
            lv2_atom_object_get(obj, map_.map(LV2_PATCH__property), &property, map_.map(LV2_PATCH__value), &value, 0);
            if (!property || !value || property->type != map_.map(LV2_ATOM__URID)) continue;
            // The value's body is taken as a C string, so this relies on the plugin setting
            // properties to null-terminated text such as a path.
            notifications_.emplace_back(map_.unmap(reinterpret_cast<const LV2_Atom_URID*>(property)->body),
                                        static_cast<const char*>(LV2_ATOM_BODY_CONST(value)));
        }
    }

private:
    // Rewrites the buffer from its start, so nothing of the previous block remains; an empty list
    // gives a sequence without events. The events are written in the order given, so pass them in
    // ascending frame order, as an LV2 sequence requires.
    void forgeEvents(const std::vector<HostEvent>& events) {
        LV2_Atom_Forge forge;
        lv2_atom_forge_init(&forge, &mapF);
        lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(events_.data()), events_.size() * sizeof(uint64_t));
        LV2_Atom_Forge_Frame seq;
        // Unit 0 means that the time stamps are in frames.
        lv2_atom_forge_sequence_head(&forge, &seq, 0);
        for (const HostEvent& e : events) {
            lv2_atom_forge_frame_time(&forge, e.frame);
            if (e.kind == HostEvent::kMidi) {
                lv2_atom_forge_atom(&forge, 3, map_.map(LV2_MIDI__MidiEvent));
                // Writes the body and pads it to 8 bytes, which keeps the next event aligned: 8
                // bytes of time, 8 of header, 3 of MIDI and 5 of padding make 24.
                lv2_atom_forge_write(&forge, e.midi, 3);
            } else if (e.kind == HostEvent::kPosition) {
                LV2_Atom_Forge_Frame obj;
                lv2_atom_forge_object(&forge, &obj, 0, map_.map(LV2_TIME__Position));
                lv2_atom_forge_key(&forge, map_.map(LV2_TIME__bar));
                // The bar goes out as a whole number, so 2.75 becomes 2; a place within the bar
                // belongs in barBeat. With the fixed 4/4 below, bar 2 and barBeat 1.5 stand for
                // beat 9.5 from the start.
                lv2_atom_forge_long(&forge, static_cast<int64_t>(e.bar));
                lv2_atom_forge_key(&forge, map_.map(LV2_TIME__barBeat));
                lv2_atom_forge_float(&forge, static_cast<float>(e.barBeat));
                lv2_atom_forge_key(&forge, map_.map(LV2_TIME__beatsPerBar));
                lv2_atom_forge_float(&forge, 4.0f);
                lv2_atom_forge_key(&forge, map_.map(LV2_TIME__beatUnit));
                lv2_atom_forge_int(&forge, 4);
                lv2_atom_forge_key(&forge, map_.map(LV2_TIME__beatsPerMinute));
                lv2_atom_forge_float(&forge, static_cast<float>(e.bpm));
                lv2_atom_forge_key(&forge, map_.map(LV2_TIME__speed));
                lv2_atom_forge_float(&forge, static_cast<float>(e.speed));
                // Closes the object before the next event is written; while it is open, everything
                // forged also counts towards its size.
                lv2_atom_forge_pop(&forge, &obj);
            } else if (e.kind == HostEvent::kEdit) {
                // The field's URI goes through the same map that uris_ was built from, so the
                // plugin recognizes the id.
                forgeSequenceEdit(forge, uris_, SequenceEdit{map_.map(e.property.c_str()), e.step, e.value});
            } else if (e.kind == HostEvent::kGet) {
                LV2_Atom_Forge_Frame obj;
                lv2_atom_forge_object(&forge, &obj, 0, map_.map(LV2_PATCH__Get));
                lv2_atom_forge_pop(&forge, &obj);
            } else {
                LV2_Atom_Forge_Frame obj;
                lv2_atom_forge_object(&forge, &obj, 0, map_.map(LV2_PATCH__Set));
                lv2_atom_forge_key(&forge, map_.map(LV2_PATCH__property));
                lv2_atom_forge_urid(&forge, map_.map(e.property.c_str()));
                lv2_atom_forge_key(&forge, map_.map(LV2_PATCH__value));
                lv2_atom_forge_path(&forge, e.path.c_str(), static_cast<uint32_t>(e.path.size() + 1));
                lv2_atom_forge_pop(&forge, &obj);
            }
        }
        lv2_atom_forge_pop(&forge, &seq);
    }

    double rate_;
    // Declared ahead of the members that use it: initializers run in declaration order, and uris_,
    // the features and chunkType_ all need a finished map.
    UridMap map_;
    LV2_URID_Map& mapF = map_.mapFeature;
    Uris uris_{&map_.mapFeature};
    std::vector<PhraseView> views_;
    LV2_Log_Log logHost_{this, logPrintf, logVprintf};
    LV2_Worker_Schedule scheduleHost_{this, schedule};
    LV2_Feature mapF_{LV2_URID__map, &map_.mapFeature};
    LV2_Feature unmapF_{LV2_URID__unmap, &map_.unmapFeature};
    LV2_Feature logF_{LV2_LOG__log, &logHost_};
    LV2_Feature scheduleF_{LV2_WORKER__schedule, &scheduleHost_};
    // Kept as a member because saving and restoring state pass the same list again.
    std::vector<const LV2_Feature*> features_;
    LilvInstance* instance_ = nullptr;
    const LV2_Worker_Interface* worker_ = nullptr;
    std::vector<float> controls_;
    std::vector<float> out_;
    // Starts at -1, so a test can tell that the plugin has not written its latency yet.
    float latency_ = -1;
    // Held as 64-bit words, here and in notify_, because atoms have to start on an 8-byte
    // boundary.
    std::vector<uint64_t> events_;
    std::vector<uint64_t> notify_;
    LV2_URID chunkType_ = map_.map(LV2_ATOM__Chunk);
    uint32_t notifyIndex_ = 0;
    std::vector<std::pair<std::string, std::string>> notifications_;
    std::array<std::array<uint8_t, 4200>, 8> requests_{};
    std::array<uint32_t, 8> requestSizes_{};
    size_t requestCount_ = 0;
    std::vector<std::vector<uint8_t>> responses_;
    std::vector<std::string> log_;
    std::vector<uint8_t> raw_;
    LV2_URID rawType_ = 0;
};

}  // namespace korvane::test
