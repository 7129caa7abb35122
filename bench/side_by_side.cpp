// Korvane's plugin and Calf Monosynth side by side in one LV2 host (lilv): the same line of
// sixteenth notes, comparable patches (two saws, the second detuned; a resonant 24 dB low-pass
// with its envelope; one voice; no effects), the runs taking turns, nanoseconds per sample and
// the ratio. --only korvane|calf runs one plugin once, for counting its instructions.
//
// Usage: korvane_side_by_side [--seconds S] [--rounds N] [--only korvane|calf]
// The plugins are found on LV2_PATH (make bench sets it to the build's lv2 folder and the
// system's).
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 44100.0;
constexpr uint32_t kBlock = 512;
constexpr const char* kKorvaneUri = "urn:korvane:lv2:instrument";
constexpr const char* kCalfUri = "http://calf.sourceforge.net/plugins/Monosynth";

// The URID map every plugin instance shares.
struct UridMap {
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> names{""};
    LV2_URID map(const char* uri) {
        auto [it, added] = ids.try_emplace(uri, static_cast<LV2_URID>(names.size()));
        if (added) names.emplace_back(uri);
        return it->second;
    }
    static LV2_URID mapFn(LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*>(h)->map(uri); }
    static const char* unmapFn(LV2_URID_Unmap_Handle h, LV2_URID id) {
        auto* m = static_cast<UridMap*>(h);
        return id < m->names.size() ? m->names[id].c_str() : nullptr;
    }
};

// A MIDI atom sequence for one block, rebuilt before each run.
struct MidiBuffer {
    std::vector<uint64_t> storage = std::vector<uint64_t>(1024);
    LV2_Atom_Sequence* seq() { return reinterpret_cast<LV2_Atom_Sequence*>(storage.data()); }
    void clear(LV2_URID sequenceType, uint32_t capacity) {
        seq()->atom.type = sequenceType;
        seq()->atom.size = capacity;  // for an output: the room there is
        seq()->body.unit = 0;
        seq()->body.pad = 0;
    }
    void startInput(LV2_URID sequenceType) {
        clear(sequenceType, sizeof(LV2_Atom_Sequence_Body));
    }
    void add(LV2_URID midiType, uint32_t frame, uint8_t status, uint8_t note, uint8_t velocity) {
        struct {
            LV2_Atom_Event event;
            uint8_t bytes[8];
        } e{};
        e.event.time.frames = frame;
        e.event.body.type = midiType;
        e.event.body.size = 3;
        e.bytes[0] = status;
        e.bytes[1] = note;
        e.bytes[2] = velocity;
        auto* end = reinterpret_cast<uint8_t*>(lv2_atom_sequence_end(&seq()->body, seq()->atom.size));
        std::memcpy(end, &e, sizeof(LV2_Atom_Event) + 8);
        seq()->atom.size += static_cast<uint32_t>(sizeof(LV2_Atom_Event) + 8);
    }
};

// The line of notes: a sixteenth at 120 beats per minute, each held half its step, a phrase of
// sixteen pitches over two octaves.
struct NoteLine {
    static constexpr double kStep = kRate * 60.0 / 120.0 / 4.0;
    static uint8_t pitch(int64_t step) { return static_cast<uint8_t>(45 + (step * 7) % 24); }
    // The events falling in [from, from + n), in order.
    template <class F>
    static void events(int64_t from, uint32_t n, F f) {
        const auto first = static_cast<int64_t>(static_cast<double>(from) / kStep) - 1;
        for (int64_t s = std::max<int64_t>(first, 0);; ++s) {
            const auto on = static_cast<int64_t>(static_cast<double>(s) * kStep);
            const auto off = static_cast<int64_t>((static_cast<double>(s) + 0.5) * kStep);
            if (on >= from + n) break;
            if (off >= from && off < from + n) f(static_cast<uint32_t>(off - from), 0x80, pitch(s), 0);
            if (on >= from) f(static_cast<uint32_t>(on - from), 0x90, pitch(s), 100);
        }
    }
};

struct Plugin {
    std::string name;
    LilvInstance* instance = nullptr;
    std::vector<float> controls;
    std::vector<std::vector<float>> audio;
    std::vector<std::unique_ptr<MidiBuffer>> midiIns, atomOuts;
    int64_t frame = 0;  // where the note line is
    float peak = 0;     // the loudest output sample so far: that the notes were heard
};

class Host {
public:
    Host() {
        world_ = lilv_world_new();
        lilv_world_load_all(world_);
        mapFeature_ = {LV2_URID__map, &map_};
        unmapFeature_ = {LV2_URID__unmap, &unmap_};
        const LV2_URID intType = urids_.map(LV2_ATOM__Int);
        options_[0] = {LV2_OPTIONS_INSTANCE, 0, urids_.map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), intType,
                       &maxBlock_};
        options_[1] = {LV2_OPTIONS_INSTANCE, 0, urids_.map(LV2_BUF_SIZE__minBlockLength), sizeof(int32_t), intType,
                       &minBlock_};
        options_[2] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
        optionsFeature_ = {LV2_OPTIONS__options, options_};
        boundedFeature_ = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
        features_ = {&mapFeature_, &unmapFeature_, &optionsFeature_, &boundedFeature_, nullptr};
        sequenceType_ = urids_.map(LV2_ATOM__Sequence);
        midiType_ = urids_.map(LV2_MIDI__MidiEvent);
    }
    ~Host() { lilv_world_free(world_); }

    // The plugin at uri with the given control values (by symbol; the rest at their defaults).
    std::unique_ptr<Plugin> load(const char* name, const char* uri, const std::map<std::string, float>& values) {
        LilvNode* u = lilv_new_uri(world_, uri);
        const LilvPlugin* p = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), u);
        lilv_node_free(u);
        if (!p) {
            std::fprintf(stderr, "%s (%s) not found on LV2_PATH\n", name, uri);
            return nullptr;
        }
        auto plugin = std::make_unique<Plugin>();
        plugin->name = name;
        plugin->instance = lilv_plugin_instantiate(p, kRate, features_.data());
        if (!plugin->instance) {
            std::fprintf(stderr, "%s would not start\n", name);
            return nullptr;
        }
        LilvNode* input = lilv_new_uri(world_, LILV_URI_INPUT_PORT);
        LilvNode* control = lilv_new_uri(world_, LILV_URI_CONTROL_PORT);
        LilvNode* audioPort = lilv_new_uri(world_, LILV_URI_AUDIO_PORT);
        LilvNode* atom = lilv_new_uri(world_, LV2_ATOM__AtomPort);
        const uint32_t ports = lilv_plugin_get_num_ports(p);
        plugin->controls.assign(ports, 0.0f);
        std::vector<float> defaults(ports, 0.0f);
        lilv_plugin_get_port_ranges_float(p, nullptr, nullptr, defaults.data());
        for (uint32_t i = 0; i < ports; ++i) {
            const LilvPort* port = lilv_plugin_get_port_by_index(p, i);
            const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(p, port));
            const bool in = lilv_port_is_a(p, port, input);
            if (lilv_port_is_a(p, port, control)) {
                const auto v = values.find(symbol);
                plugin->controls[i] = in && v != values.end() ? v->second : (std::isnan(defaults[i]) ? 0.0f : defaults[i]);
                lilv_instance_connect_port(plugin->instance, i, &plugin->controls[i]);
            } else if (lilv_port_is_a(p, port, audioPort)) {
                plugin->audio.emplace_back(kBlock, 0.0f);
                lilv_instance_connect_port(plugin->instance, i, plugin->audio.back().data());
            } else if (lilv_port_is_a(p, port, atom)) {
                auto& list = in ? plugin->midiIns : plugin->atomOuts;
                list.push_back(std::make_unique<MidiBuffer>());
                lilv_instance_connect_port(plugin->instance, i, list.back()->seq());
            } else {
                lilv_instance_connect_port(plugin->instance, i, nullptr);
            }
        }
        for (LilvNode* n : {input, control, audioPort, atom}) lilv_node_free(n);
        lilv_instance_activate(plugin->instance);
        return plugin;
    }

    // The next `frames` of the note line through the plugin, in blocks; listen: keep the peak
    // (in the turn that is not timed).
    [[gnu::noinline]] void run(Plugin& p, int64_t frames, bool listen = false) {
        for (int64_t done = 0; done < frames;) {
            const auto n = static_cast<uint32_t>(std::min<int64_t>(kBlock, frames - done));
            for (auto& m : p.midiIns) {
                m->startInput(sequenceType_);
                NoteLine::events(p.frame, n, [&](uint32_t at, uint8_t status, uint8_t note, uint8_t velocity) {
                    m->add(midiType_, at, status, note, velocity);
                });
            }
            for (auto& o : p.atomOuts) o->clear(sequenceType_, static_cast<uint32_t>(o->storage.size() * 8 - 8));
            lilv_instance_run(p.instance, n);
            if (listen)
                for (uint32_t i = 0; i < n; ++i) p.peak = std::max(p.peak, std::fabs(p.audio[0][i]));
            p.frame += n;
            done += n;
        }
    }

    void close(Plugin& p) {
        lilv_instance_deactivate(p.instance);
        lilv_instance_free(p.instance);
    }

private:
    LilvWorld* world_;
    UridMap urids_;
    LV2_URID_Map map_{&urids_, UridMap::mapFn};
    LV2_URID_Unmap unmap_{&urids_, UridMap::unmapFn};
    int32_t maxBlock_ = kBlock, minBlock_ = 1;
    LV2_Options_Option options_[3];
    LV2_Feature mapFeature_, unmapFeature_, optionsFeature_, boundedFeature_;
    std::vector<const LV2_Feature*> features_;
    LV2_URID sequenceType_, midiType_;
};

// Korvane: oscillators 1 and 2 sawtooths (the wave selector's second place), the second 0.5 Hz
// up; the 4-pole filter at resonance 700 with its envelope (env-mod 40); no ring modulator,
// noise, delay or distortion; the sequencer stopped (the notes come from the host).
const std::map<std::string, float> kKorvanePatch = {
    {"osc1_wave", 1},   {"osc2_wave", 1},  {"osc2_detune", 5}, {"mix", 16384},    {"ring_mod", 0},
    {"noise", 0},       {"filter_type", 1}, {"cutoff", 200},   {"resonance", 700}, {"env_mod", 40},
    {"delay_depth", 0}, {"distortion", 0}, {"seq_play", 0},   {"follow_host", 0},
};
// Calf Monosynth: both oscillators sawtooths, detuned (its default detune) and not transposed,
// the 24 dB low-pass with its envelope to the cut-off, no LFO and no unison.
const std::map<std::string, float> kCalfPatch = {
    {"o1_wave", 0},    {"o2_wave", 0},   {"o2_xpose", 0},  {"o12_detune", 10}, {"filter", 1},
    {"lfo2filter", 0}, {"lfo2pitch", 0}, {"lfo2pw", 0},    {"o2_unison", 0},   {"mwhl2lfo", 0},
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 60;
    int rounds = 5;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--seconds" && i + 1 < argc) seconds = std::atof(argv[++i]);
        else if (a == "--rounds" && i + 1 < argc) rounds = std::atoi(argv[++i]);
        else if (a == "--only" && i + 1 < argc) only = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--seconds S] [--rounds N] [--only korvane|calf]\n", argv[0]);
            return 2;
        }
    }
    if (seconds <= 0 || seconds > 3600 || rounds < 1 || rounds > 100 ||
        (!only.empty() && only != "korvane" && only != "calf")) {
        std::fprintf(stderr, "seconds 0..3600, rounds 1..100, --only korvane or calf\n");
        return 2;
    }
    Host host;
    std::vector<std::unique_ptr<Plugin>> plugins;
    if (only != "calf") plugins.push_back(host.load("Korvane", kKorvaneUri, kKorvanePatch));
    if (only != "korvane") plugins.push_back(host.load("Calf Monosynth", kCalfUri, kCalfPatch));
    for (auto& p : plugins)
        if (!p) return 1;
    const auto frames = static_cast<int64_t>(seconds * kRate);
    if (!only.empty()) {
        host.run(*plugins[0], frames);
        host.close(*plugins[0]);
        return 0;
    }
    // Turns: one plugin's whole line, then the other's, so that neither has the quieter moments
    // of a shared machine to itself. The first turn of each warms it up and is not counted.
    std::vector<std::vector<double>> ns(plugins.size());
    for (int r = 0; r <= rounds; ++r)
        for (size_t k = 0; k < plugins.size(); ++k) {
            const auto start = std::chrono::steady_clock::now();
            host.run(*plugins[k], frames, r == 0);
            const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
            if (r > 0) ns[k].push_back(took.count() / static_cast<double>(frames));
        }
    const double korvane = median(ns[0]), calf = median(ns[1]);
    std::printf("side by side in one lilv host, %.0f s of sixteenth notes at 44100 Hz, median of %d turns each:\n",
                seconds, rounds);
    std::printf("  Korvane, comparable patch: %.1f ns per sample (peak %.2f)\n", korvane, plugins[0]->peak);
    std::printf("  Calf Monosynth:            %.1f ns per sample (peak %.2f)\n", calf, plugins[1]->peak);
    std::printf("  Korvane / Calf: %.2f (%s)\n", korvane / calf, korvane <= calf ? "no dearer" : "dearer");
    for (auto& p : plugins) host.close(*p);
    for (auto& p : plugins)
        if (p->peak == 0) {
            std::fprintf(stderr, "%s stayed silent: the notes did not reach it\n", p->name.c_str());
            return 1;
        }
    return 0;
}
