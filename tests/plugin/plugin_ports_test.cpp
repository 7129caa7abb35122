// What a host reads from the bundle: a port for every front-panel knob, sound switch and
// selector with the control table's range, start value and item texts, and the sequencer's.
#include <gtest/gtest.h>

#include <lv2/core/lv2.h>
#include <lv2/port-props/port-props.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "controls/ControlTable.h"
#include "engine/Knobs.h"
#include "engine/PanelPositions.h"
#include "plugin/ControlPorts.h"
#include "tests/plugin/Lv2Host.h"

using namespace korvane;
using korvane::test::Lv2World;

namespace {

// One port as lilv reads it from the bundle's data. A range value the bundle leaves out is stored
// as NAN, which equals nothing, so an EXPECT_EQ on it fails instead of passing by chance.
struct SeenPort {
    std::string symbol, name;
    float min, max, def;
    bool integer, toggled, enumeration, input, control;
    std::map<int, std::string> points;
};

// Reads each port in index order, so element i of the result is port i and the tests can index it
// with the plugin's own port constants. The plugin must have been found: the first test asserts
// that before it calls this.
std::vector<SeenPort> seenPorts() {
    LilvWorld* w = Lv2World::get().world();
    const LilvPlugin* p = Lv2World::get().plugin();
    // These nodes are the keys for the property and class queries below. They are made once,
    // shared by the whole loop and freed after it.
    LilvNode* integer = lilv_new_uri(w, LV2_CORE__integer);
    LilvNode* toggled = lilv_new_uri(w, LV2_CORE__toggled);
    LilvNode* enumeration = lilv_new_uri(w, LV2_CORE__enumeration);
    LilvNode* input = lilv_new_uri(w, LV2_CORE__InputPort);
    LilvNode* control = lilv_new_uri(w, LV2_CORE__ControlPort);
    std::vector<SeenPort> v;
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports(p); ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(p, i);
        SeenPort s;
        // The symbol node belongs to the port and must not be freed, while the name is a new node
        // that the caller frees. Both texts are copied into strings first.
        s.symbol = lilv_node_as_string(lilv_port_get_symbol(p, port));
        LilvNode* name = lilv_port_get_name(p, port);
        s.name = lilv_node_as_string(name);
        lilv_node_free(name);
        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        lilv_port_get_range(p, port, &def, &min, &max);
        // lilv leaves a node null when the bundle gives no such value. Freeing a null node is
        // harmless, so the three frees need no test.
        s.def = def ? lilv_node_as_float(def) : NAN;
        s.min = min ? lilv_node_as_float(min) : NAN;
        s.max = max ? lilv_node_as_float(max) : NAN;
        lilv_node_free(def);
        lilv_node_free(min);
        lilv_node_free(max);
        s.integer = lilv_port_has_property(p, port, integer);
        s.toggled = lilv_port_has_property(p, port, toggled);
        s.enumeration = lilv_port_has_property(p, port, enumeration);
        s.input = lilv_port_is_a(p, port, input);
        s.control = lilv_port_is_a(p, port, control);
        // A port without scale points gives null here and keeps an empty map.
        if (LilvScalePoints* points = lilv_port_get_scale_points(p, port)) {
            LILV_FOREACH (scale_points, it, points) {
                const LilvScalePoint* sp = lilv_scale_points_get(points, it);
                // The value is read as a float and cut to an int key, so 2.0 becomes key 2. Two
                // points with the same value would share one entry, which the size checks on the
                // map then show.
                s.points[static_cast<int>(lilv_node_as_float(lilv_scale_point_get_value(sp)))] =
                    lilv_node_as_string(lilv_scale_point_get_label(sp));
            }
            lilv_scale_points_free(points);
        }
        v.push_back(s);
    }
    for (LilvNode* n : {integer, toggled, enumeration, input, control}) lilv_node_free(n);
    return v;
}

TEST(PluginPortsTest, TheBundleDescribesAnInstrumentWithTheEventAudioAndLatencyPorts) {
    const LilvPlugin* p = Lv2World::get().plugin();
    ASSERT_NE(p, nullptr) << "korvane.lv2 not found on LV2_PATH";
    const auto ports = seenPorts();
    // The fixed ports come before kFirstControlPort, then one port for each entry of
    // controlPorts(), and the 2 stands for seq_step and notify. This is an ASSERT because the
    // lines below index the vector.
    ASSERT_EQ(ports.size(), kFirstControlPort + controlPorts().size() + 2);
    EXPECT_EQ(ports[stepPortIndex()].symbol, "seq_step");
    EXPECT_FALSE(ports[stepPortIndex()].input);
    EXPECT_EQ(ports[notifyPortIndex()].symbol, "notify");
    EXPECT_FALSE(ports[notifyPortIndex()].input);
    EXPECT_EQ(ports[kEventsPort].symbol, "midi_in");
    EXPECT_EQ(ports[kOutputPort].symbol, "out");
    EXPECT_EQ(ports[kLatencyPort].symbol, "latency");
    EXPECT_FALSE(ports[kLatencyPort].input);
    // lilv finds the latency port from what the bundle declares about it, not from its symbol, so
    // a host can find it too. It must be the index the plugin's code uses.
    EXPECT_TRUE(lilv_plugin_has_latency(p));
    EXPECT_EQ(lilv_plugin_get_latency_port_index(p), kLatencyPort);
    LilvNode* name = lilv_plugin_get_name(p);
    EXPECT_STREQ(lilv_node_as_string(name), "Korvane");
    lilv_node_free(name);
}

// Walks the plugin's control list beside the bundle's ports, checks what every control shares,
// then what its kind requires. The numbers met are collected by kind and compared with the full
// sets after the loop, because a control missing from both lists would go unnoticed inside it.
TEST(PluginPortsTest, EveryControlOfTheTableIsAPortWithItsRangeStartValueAndItems) {
    const auto seen = seenPorts();
    std::set<std::string> symbols;
    std::set<int> knobs, switches, selectors;
    for (size_t i = 0; i < controlPorts().size(); ++i) {
        const ControlPort& c = controlPorts()[i];
        // Entry i of controlPorts() must be port kFirstControlPort + i of the bundle. Changing the
        // order on one side only makes the symbols below differ.
        const SeenPort& s = seen[kFirstControlPort + i];
        SCOPED_TRACE(s.symbol);
        EXPECT_TRUE(s.input && s.control);
        EXPECT_TRUE(s.integer);
        // insert gives false in second when the symbol is already in the set.
        EXPECT_TRUE(symbols.insert(s.symbol).second) << "symbol twice";
        for (char ch : s.symbol) EXPECT_TRUE(std::islower(ch) || std::isdigit(ch) || ch == '_');
        EXPECT_EQ(s.symbol, c.symbol);
        switch (c.kind) {
            case ControlPort::kKnob: {
                knobs.insert(c.number);
                // The knob's number is its row in kKnobRows, with no offset.
                const KnobRow& r = kKnobRows[c.number];
                EXPECT_EQ(s.min, r.min);
                EXPECT_EQ(s.max, r.max);
                EXPECT_EQ(s.def, r.start);
                // The knob's caption names the port.
                EXPECT_NE(s.name.find(kKnobRows[c.number].caption), std::string::npos) << s.name;
                // Knobs that pick a waveform or the filter type list the names their messages show.
                const KnobMessage& m = kKnobRows[c.number].message;
                // Checked both ways: a knob with named values must be an enumeration, and any
                // other knob must not be one.
                EXPECT_EQ(s.enumeration, m.kind == KnobMessage::kNamed);
                if (m.kind == KnobMessage::kNamed) {
                    // Both ends of the range count, so a range of 0 to 4 needs five labels. The
                    // names start at the knob's minimum: with a minimum of 1, value 1 shows
                    // names[0].
                    ASSERT_EQ(s.points.size(), static_cast<size_t>(r.max - r.min + 1));
                    for (int v = r.min; v <= r.max; ++v) EXPECT_EQ(s.points.at(v), m.names[v - r.min]);
                }
                break;
            }
            case ControlPort::kSwitch:
                switches.insert(c.number);
                EXPECT_TRUE(s.toggled);
                EXPECT_EQ(s.min, 0);
                EXPECT_EQ(s.max, 1);
                EXPECT_EQ(s.def, 0);
                break;
            case ControlPort::kSelector: {
                selectors.insert(c.number);
                EXPECT_TRUE(s.enumeration);
                // Selector 8 has an item list of its own, and the other selectors share one.
                // Values count from 0, so a list of five items gives a range of 0 to 4.
                const auto* items = c.number == 8 ? kRingSourceItems : kModSourceItems;
                const size_t count = c.number == 8 ? std::size(kRingSourceItems) : std::size(kModSourceItems);
                EXPECT_EQ(s.min, 0);
                EXPECT_EQ(s.max, static_cast<float>(count - 1));
                EXPECT_EQ(s.def, 0);
                ASSERT_EQ(s.points.size(), count);
                for (size_t v = 0; v < count; ++v) EXPECT_EQ(s.points.at(static_cast<int>(v)), items[v]);
                break;
            }
            // Controls of other kinds get only the common checks here. Several of them are looked
            // up by symbol after the loop.
            default:
                break;
        }
    }
    std::set<int> allKnobs;
    // Knob numbers must run from 1 to kWheelCount without a gap.
    for (int n = 1; n <= kWheelCount; ++n) allKnobs.insert(n);
    EXPECT_EQ(knobs, allKnobs);
    EXPECT_EQ(switches, (std::set<int>{2, 17, 23}));
    // There is no selector 7. A selector or switch added to the ports has to be added to these
    // sets as well.
    EXPECT_EQ(selectors, (std::set<int>{1, 2, 3, 4, 5, 6, 8}));

    // Returns a copy of the port. For an unknown symbol it records a failure and returns an empty
    // port, so the remaining checks still run.
    auto bySymbol = [&](const std::string& sym) {
        for (const SeenPort& s : seen)
            if (s.symbol == sym) return s;
        ADD_FAILURE() << "no port " << sym;
        return SeenPort{};
    };
    const SeenPort play = bySymbol("seq_play"), tempo = bySymbol("seq_tempo"), mode = bySymbol("seq_mode"),
                   follow = bySymbol("follow_host"), tuning = bySymbol("tuning");
    EXPECT_TRUE(play.toggled);
    EXPECT_EQ(play.def, 0);
    EXPECT_EQ(tempo.min, 1);
    EXPECT_EQ(tempo.max, 280);
    EXPECT_EQ(tempo.def, 120);
    EXPECT_TRUE(mode.enumeration);
    // Comparing whole maps makes an extra label fail as well as a missing or changed one.
    EXPECT_EQ(mode.points, (std::map<int, std::string>{{0, "Internal"}, {1, "External"}}));
    EXPECT_TRUE(follow.toggled);
    EXPECT_EQ(follow.def, 1);
    EXPECT_TRUE(tuning.enumeration);
    EXPECT_EQ(tuning.def, 0);
    EXPECT_EQ(tuning.points,
              (std::map<int, std::string>{{0, "Equal temperament"}, {1, "Korvane table"}, {2, "Scala file"}}));
    // How a host's MIDI is played: every channel, a wheel of two semitones, velocity off.
    const SeenPort channel = bySymbol("midi_channel"), bend = bySymbol("bend_range"),
                   velocity = bySymbol("velocity_volume");
    EXPECT_EQ(channel.def, 0);
    // 0 is omni and 1 to 16 name a single channel.
    EXPECT_EQ(channel.max, 16);
    EXPECT_EQ(channel.points.at(0), "Omni");
    EXPECT_EQ(bend.def, 2);
    EXPECT_EQ(velocity.def, 0);
    EXPECT_EQ(velocity.max, 100);
}

// What a host shows beside the values: the section, the unit and the scale.
TEST(PluginPortsTest, PortsCarryTheirPanelSectionUnitAndScale) {
    LilvWorld* w = Lv2World::get().world();
    const LilvPlugin* p = Lv2World::get().plugin();
    auto uri = [&](const char* u) { return lilv_new_uri(w, u); };
    LilvNode* group = uri("http://lv2plug.in/ns/ext/port-groups#group");
    LilvNode* unit = uri("http://lv2plug.in/ns/extensions/units#unit");
    LilvNode* logarithmic = uri("http://lv2plug.in/ns/ext/port-props#logarithmic");
    LilvNode* name = uri("http://lv2plug.in/ns/lv2core#name");
    LilvNode* conversion = uri("http://lv2plug.in/ns/extensions/units#conversion");
    LilvNode* to = uri("http://lv2plug.in/ns/extensions/units#to");
    // The text of the first object found for a subject and predicate, or an empty string when
    // there is none. It is copied before the nodes that own it are freed.
    auto first = [&](const LilvNode* subject, const LilvNode* predicate) -> std::string {
        LilvNodes* n = lilv_world_find_nodes(w, subject, predicate, nullptr);
        std::string s = n && lilv_nodes_size(n) ? lilv_node_as_string(lilv_nodes_get_first(n)) : "";
        lilv_nodes_free(n);
        return s;
    };
    // An empty unit means the port must declare none.
    struct Case {
        const char* symbol;
        const char* section;   // the group's name
        const char* unit;      // the unit, or the standard one it converts to
        bool logarithmic;
    };
    const Case cases[] = {
        {"osc1_semitone", "Osc 1", "http://lv2plug.in/ns/extensions/units#semitone12TET", false},
        {"osc2_octave", "Osc 2", "http://lv2plug.in/ns/extensions/units#oct", false},
        {"osc1_detune", "Osc 1", "http://lv2plug.in/ns/extensions/units#hz", false},
        {"cutoff", "Filter", "http://lv2plug.in/ns/extensions/units#hz", true},
        {"glide", "Global", "http://lv2plug.in/ns/extensions/units#ms", true},
        {"delay_time", "Delay", "http://lv2plug.in/ns/extensions/units#ms", false},
        {"vol_sustain", "Volume Envelope", "http://lv2plug.in/ns/extensions/units#pc", false},
        {"seq_tempo", "Sequencer", "http://lv2plug.in/ns/extensions/units#bpm", false},
        {"osc1_fm_source", "Modulation Matrix", "", false},
        {"vol_attack", "Volume Envelope", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        LilvNode* sym = lilv_new_string(w, c.symbol);
        const LilvPort* port = lilv_plugin_get_port_by_symbol(p, sym);
        // The node serves only the lookup, and the port found belongs to the plugin. Freeing it
        // before the ASSERT keeps an early return from leaking it.
        lilv_node_free(sym);
        ASSERT_NE(port, nullptr);
        LilvNodes* g = lilv_port_get_value(p, port, group);
        ASSERT_TRUE(g && lilv_nodes_size(g) == 1);
        EXPECT_EQ(first(lilv_nodes_get_first(g), name), c.section);
        lilv_nodes_free(g);
        LilvNodes* u = lilv_port_get_value(p, port, unit);
        // Stays empty when the port has no unit, which is what the cases with an empty unit
        // expect.
        std::string seen;
        if (u && lilv_nodes_size(u)) {
            const LilvNode* the = lilv_nodes_get_first(u);
            seen = lilv_node_as_uri(the);
            // One of the plugin's own: the standard unit it converts to.
            if (seen.rfind("urn:korvane", 0) == 0) {
                // Follows two links: from the unit to its conversion, then from the conversion to
                // the target unit. The unit node is owned by u, so u is freed only after this.
                LilvNodes* conv = lilv_world_find_nodes(w, the, conversion, nullptr);
                ASSERT_TRUE(conv && lilv_nodes_size(conv) == 1);
                seen = first(lilv_nodes_get_first(conv), to);
                lilv_nodes_free(conv);
            }
        }
        lilv_nodes_free(u);
        EXPECT_EQ(seen, c.unit);
        // Also fails when a port that should be linear is marked logarithmic.
        EXPECT_EQ(lilv_port_has_property(p, port, logarithmic), c.logarithmic);
    }
    for (LilvNode* n : {group, unit, logarithmic, name, conversion, to}) lilv_node_free(n);
}

}  // namespace

// Looks in the manual for the start of a table row with the symbol in backticks and then the name,
// spaced exactly as built here. A manual that can't be opened reads as empty text, so every
// parameter is reported.
TEST(PluginPortsTest, TheManualListsEveryParameter) {
    std::ifstream in(std::string(KORVANE_SOURCE_DIR) + "/docs/plugin.md");
    const std::string doc(std::istreambuf_iterator<char>(in), {});
    for (const ControlPort& c : controlPorts())
        EXPECT_NE(doc.find(std::string("| `") + c.symbol + "` | " + c.name + " | "), std::string::npos) << c.symbol;
}
