// korvane-lv2-ttl: writes the bundle's description: korvane.ttl from the control list, so the
// ports a host sees are the ones the plugin reads; presets.ttl, the factory patches as LV2
// presets (their knobs, switches and selectors as port values); manifest.ttl naming them all.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "files/PatchRecord.h"
#include "files/RecordFile.h"
#include "plugin/ControlPorts.h"
#include "plugin/Uris.h"

namespace {

// Both descriptions are written between quotes without passing through quoted(), so they must
// contain no double quote or backslash.
constexpr const char* kShortDescription = "A monophonic two-oscillator synthesiser with a step sequencer";
constexpr const char* kDescription =
    "Korvane: two oscillators with FM, pulse-width and ring modulation, noise, a resonant filter with its "
    "envelope, two LFOs and a modulation matrix, distortion and a delay, and a sixteen-phrase step sequencer "
    "that can follow the host's transport.";

// Makes a Turtle string literal: a"b becomes "a\"b". Only quotes and backslashes are escaped, so s
// must hold no line break, which a literal in single double-quote marks does not allow.
std::string quoted(const std::string& s) {
    std::string q = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') q += '\\';
        q += c;
    }
    return q + "\"";
}

// A position's unit: a standard one, or one of the plugin's own with its factor to a standard one.
const char* unitName(korvane::PortUnit u) {
    switch (u) {
        case korvane::kSemitones:
            return "units:semitone12TET";
        case korvane::kOctaves:
            return "units:oct";
        case korvane::kBpm:
            return "units:bpm";
        case korvane::kPercent:
            return "units:pc";
        case korvane::kSamples:
            // The part after # in this and the plugin's other own units must match an id in
            // writeUnits, which defines what the port refers to.
            return "<" KORVANE_URI "#sample>";
        case korvane::kTenthHz:
            return "<" KORVANE_URI "#tenthHz>";
        case korvane::kCutoffStep:
            return "<" KORVANE_URI "#cutoffStep>";
        case korvane::kLevel:
            return "<" KORVANE_URI "#level>";
        // main tests for kNoUnit before it calls, because units:unit with nothing after it would
        // not be valid Turtle.
        case korvane::kNoUnit:
            break;
    }
    return "";
}

void writeUnits(std::ostream& out) {
    struct Own {
        const char* id;
        const char* label;
        const char* symbol;
        const char* to;
        const char* factor;
    };
    // Each factor turns one position into the unit in "to": a sample is 1000 / 44100 = 0.0226757
    // ms, a level step 100 / 32768 = 0.0030517578125 percent. They are kept as text so that the
    // digits reach the file exactly as written here.
    const Own units[] = {
        {"sample", "sample at 44100 Hz", "smp", "units:ms", "0.022675736961451247"},
        {"tenthHz", "tenth of a hertz", "0.1 Hz", "units:hz", "0.1"},
        {"cutoffStep", "cut-off step of 15 Hz", "15 Hz", "units:hz", "15"},
        {"level", "32768th of full scale", "/32768", "units:pc", "0.0030517578125"},
    };
    // units:render is a printf format into which the host puts the position: "%d smp" shows 12 as
    // "12 smp".
    for (const Own& u : units)
        out << "<" KORVANE_URI "#" << u.id << ">\n    a units:Unit ;\n    rdfs:label " << quoted(u.label)
            << " ;\n    units:symbol " << quoted(u.symbol) << " ;\n    units:render " << quoted(std::string("%d ") + u.symbol)
            << " ;\n    units:conversion [\n        units:to " << u.to << " ;\n        units:factor " << u.factor
            << "\n    ] .\n\n";
}

}  // namespace

struct Preset {
    std::string uri, label;
    korvane::PatchRecord patch;
};

// The factory patches by folder, in the File menu's order of groups.
std::vector<Preset> factoryPatches(const std::string& root) {
    namespace fs = std::filesystem;
    // The folder name becomes part of each preset's URI, the second name part of its label.
    // Renaming a folder therefore gives its presets new identities, while changing the second name
    // alters only what the user reads.
    const std::pair<const char*, const char*> groups[] = {{"bass", "Basses"}, {"lead", "Leads"},
                                                          {"pluck", "Plucks"}, {"sweep", "Sweeps"},
                                                          {"drone", "Drones"}, {"fx", "Effects"}};
    std::vector<Preset> v;
    for (const auto& [folder, group] : groups) {
        std::vector<fs::path> files;
        std::error_code ec;
        // With ec, a folder that cannot be opened gives an empty iteration instead of an
        // exception, so its group simply has no presets.
        for (const auto& e : fs::directory_iterator(fs::path(root) / folder, ec))
            if (e.path().extension() == ".kvp") files.push_back(e.path());
        // Directory iteration has no specified order; sorting makes the output the same from run
        // to run.
        std::sort(files.begin(), files.end());
        for (const fs::path& f : files) {
            korvane::PatchRecord::Bytes b{};
            // A file whose read count is not exactly the record's size is passed over, so decode
            // works only on a completely filled buffer.
            if (korvane::readRecordFile(f.string(), b.data(), b.size()) != b.size()) continue;
            // The file bass/Deep.kvp gives a URI ending in ":preset:bass:Deep" and the label
            // "Basses / Deep". The stem enters the URI unescaped, so patch files must be named
            // with characters that Turtle allows between angle brackets; a space is not one.
            const std::string name = f.stem().string();
            v.push_back({std::string(KORVANE_URI) + ":preset:" + folder + ":" + name,
                         std::string(group) + " / " + name, korvane::PatchRecord::decode(b)});
        }
    }
    return v;
}

// A sound control's value in a patch record, held to its port's range.
int32_t patchValue(const korvane::PatchRecord& r, const korvane::ControlPort& p) {
    // A port that is neither knob, switch nor selector has no value in the record and keeps its
    // start.
    int32_t v = p.start;
    // Knob numbers count from 1 and the record's array from 0.
    if (p.kind == korvane::ControlPort::kKnob) v = r.Knobs[p.number - 1];
    // The record stores switches in the order of kSwitchRows, so the index is the row's distance
    // from the start of that table. This needs switchRow to return a reference into the table
    // itself; a copy would make the subtraction meaningless. Any nonzero byte counts as on.
    if (p.kind == korvane::ControlPort::kSwitch)
        v = r.Switches[&korvane::switchRow(static_cast<korvane::SoundSwitch>(p.number)) - korvane::kSwitchRows] != 0;
    // Selectors are indexed the same way, by the row's place in kSelectorRows, so p.number must be
    // one that selectorRow finds there.
    if (p.kind == korvane::ControlPort::kSelector) v = r.Selectors[korvane::selectorRow(p.number) - korvane::kSelectorRows];
    return std::clamp(v, p.min, p.max);
}

bool writePresets(const std::string& dir, const std::vector<Preset>& presets) {
    std::ofstream out(dir + "/presets.ttl");
    out << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n";
    for (const Preset& p : presets) {
        out << "<" << p.uri << ">\n    a pset:Preset ;\n    lv2:appliesTo <" KORVANE_URI "> ;\n    rdfs:label "
            << quoted(p.label) << " ;\n    lv2:port";
        bool first = true;
        for (const korvane::ControlPort& c : korvane::controlPorts()) {
            // Only the sound controls go into a preset. The sequencer's ports and the playing
            // settings are left out, so choosing a preset does not touch the tempo, tuning or MIDI
            // channel.
            if (c.kind != korvane::ControlPort::kKnob && c.kind != korvane::ControlPort::kSwitch &&
                c.kind != korvane::ControlPort::kSelector)
                continue;
            // The blank nodes after one lv2:port are separated by commas, so every one but the
            // first brings its comma along. The ".0" makes the value a decimal literal in Turtle,
            // where the bare number would be an integer.
            out << (first ? "" : " ,") << " [\n        lv2:symbol " << quoted(c.symbol) << " ;\n        pset:value "
                << patchValue(p.patch, c) << ".0\n    ]";
            first = false;
        }
        out << " .\n\n";
    }
    // A stream that has failed stays failed, so this one test also reports a file that could not
    // be opened at the start.
    return static_cast<bool>(out);
}

bool writeManifest(const std::string& dir, const std::string& binary, const std::string& uiBinary,
                   const std::vector<Preset>& presets) {
    std::ofstream out(dir + "/manifest.ttl");
    // A host reads the manifest of a bundle to discover what is in it. It therefore holds just the
    // type and the binary, and rdfs:seeAlso sends the host to korvane.ttl for the ports and
    // everything else.
    out << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n"
           "<" KORVANE_URI ">\n    a lv2:Plugin ;\n    lv2:binary <"
        << binary << "> ;\n    rdfs:seeAlso <korvane.ttl> .\n";
    if (!uiBinary.empty())
        out << "\n<" KORVANE__ui ">\n    a <http://lv2plug.in/ns/extensions/ui#X11UI> ;\n"
               "    <http://lv2plug.in/ns/extensions/ui#binary> <"
            << uiBinary << "> ;\n    rdfs:seeAlso <korvane.ttl> .\n";
    // Presets are found through the manifest too: each needs its entry here, with presets.ttl as
    // the place where its values are.
    for (const Preset& p : presets)
        out << "\n<" << p.uri << ">\n    a pset:Preset ;\n    lv2:appliesTo <" KORVANE_URI
               "> ;\n    rdfs:seeAlso <presets.ttl> .\n";
    return static_cast<bool>(out);
}

int main(int argc, char** argv) {
    // argc counts the program's name, so these are three arguments, or four with the UI binary. A
    // wrong count exits with 2, a failed write with 1.
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: korvane-lv2-ttl BUNDLE_DIR BINARY_NAME PRESET_FOLDER [UI_BINARY_NAME]\n");
        return 2;
    }
    const std::string dir = argv[1];
    // Empty means a bundle without a window. Each place that mentions the UI, in the manifest and
    // below, tests this string, so the files agree on whether there is one.
    const std::string uiBinary = argc == 5 ? argv[4] : "";
    const std::vector<Preset> presets = factoryPatches(argv[3]);
    // BUNDLE_DIR must exist already, since opening an ofstream creates a file but no folder. If
    // presets.ttl fails, the manifest is not attempted.
    if (!writePresets(dir, presets) || !writeManifest(dir, argv[2], uiBinary, presets)) {
        std::fprintf(stderr, "korvane-lv2-ttl: cannot write into %s\n", dir.c_str());
        return 1;
    }
    const std::string ttl = dir + "/korvane.ttl";
    std::ofstream out(ttl);
    // Turtle needs a prefix declared before its first use, so this list must cover everything
    // written below, including the units: names that come from unitName and writeUnits.
    out << "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
           "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
           "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
           "@prefix patch: <http://lv2plug.in/ns/ext/patch#> .\n"
           "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
           "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
           "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
           "@prefix time: <http://lv2plug.in/ns/ext/time#> .\n"
           "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
           "@prefix work: <http://lv2plug.in/ns/ext/worker#> .\n"
           "@prefix log: <http://lv2plug.in/ns/ext/log#> .\n"
           "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
           "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
           "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
           "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
           "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n\n";
    writeUnits(out);
    for (const korvane::PortGroup& g : korvane::portGroups())
        out << "<" KORVANE_URI "#group_" << g.symbol << ">\n    a pg:Group ;\n    lv2:symbol "
            << quoted(g.symbol) << " ;\n    lv2:name " << quoted(g.name) << " .\n\n";
    // The licence notice ships in the bundle beside this file: no licence has been granted yet.
    out << "<" KORVANE__project ">\n    a doap:Project ;\n    doap:name \"Korvane\" ;\n"
           "    doap:shortdesc \"" << kShortDescription << "\" ;\n"
           "    doap:description \"" << kDescription << "\" ;\n"
           "    doap:license <LICENSE> ;\n"
           "    doap:maintainer [\n        a foaf:Organization ;\n        foaf:name \"The Korvane developers\"\n    ] .\n\n";
    // Each row holds a property's URI, its label and its comment. A property added here must also
    // be added to the patch:writable and patch:readable list below, or the plugin's description
    // will not refer to it.
    const char* files[][3] = {{KORVANE__loadPatch, "Load patch", "A Korvane patch file (.kvp)"},
                              {KORVANE__loadSequence, "Load sequence", "A Korvane sequence file (.kvs)"},
                              {KORVANE__loadState, "Load state", "A Korvane state file (.kvb)"},
                              {KORVANE__loadScale, "Load Scala scale", "A Scala scale (.scl), played while Tuning is at Scala file"},
                              {KORVANE__loadMapping, "Load Scala keyboard mapping",
                               "A Scala keyboard mapping (.kbm) for the scale"}};
    for (const auto& f : files)
        out << "<" << f[0] << ">\n    a lv2:Parameter ;\n    rdfs:label " << quoted(f[1])
            << " ;\n    rdfs:comment " << quoted(f[2]) << " ;\n    rdfs:range atom:Path .\n\n";

    // urid:map is the one feature the plugin requires; a host without logging or a worker can
    // still load it, as those are listed as optional.
    out << "<" KORVANE_URI ">\n"
           "    a lv2:InstrumentPlugin ;\n"
           "    doap:name \"Korvane\" ;\n"
           "    doap:shortdesc \"" << kShortDescription << "\" ;\n"
           "    doap:license <LICENSE> ;\n"
           "    lv2:project <" KORVANE__project "> ;\n"
           "    lv2:minorVersion 0 ;\n"
           "    lv2:microVersion 1 ;\n"
           "    lv2:requiredFeature urid:map ;\n"
           "    lv2:optionalFeature lv2:hardRTCapable , log:log , work:schedule ;\n"
           "    lv2:extensionData state:interface , work:interface ;\n";
    // The same five properties go into both lists: a host may set a file's path, and the plugin
    // reports the loaded ones through its notify port.
    for (const char* access : {"writable", "readable"})
        out << "    patch:" << access << " <" KORVANE__loadPatch "> , <" KORVANE__loadSequence "> , <" KORVANE__loadState
            << "> , <" KORVANE__loadScale "> , <" KORVANE__loadMapping "> ;\n";
    if (!uiBinary.empty()) out << "    ui:ui <" KORVANE__ui "> ;\n";
    // From here to the closing " .", the ports form one list under a single lv2:port, which is why
    // each later piece opens with a comma. LV2 wants the indexes to run from 0 without gaps: 0, 1
    // and 2 are the fixed ports, then come the controls, then notify and step.
    out << "    lv2:port [\n"
           "        a lv2:InputPort , atom:AtomPort ;\n"
           "        atom:bufferType atom:Sequence ;\n"
           "        atom:supports midi:MidiEvent , time:Position , patch:Message ;\n"
           "        lv2:designation lv2:control ;\n"
           "        lv2:index "
        << korvane::kEventsPort
        << " ;\n"
           "        lv2:symbol \"midi_in\" ;\n"
           "        lv2:name \"MIDI in\"\n"
           "    ] , [\n"
           "        a lv2:OutputPort , lv2:AudioPort ;\n"
           "        lv2:index "
        << korvane::kOutputPort
        << " ;\n"
           "        lv2:symbol \"out\" ;\n"
           "        lv2:name \"Out\"\n"
           "    ] , [\n"
           "        a lv2:OutputPort , lv2:ControlPort ;\n"
           "        lv2:index "
        << korvane::kLatencyPort
        << " ;\n"
           "        lv2:symbol \"latency\" ;\n"
           "        lv2:name \"Latency\" ;\n"
           "        lv2:designation lv2:latency ;\n"
           "        lv2:portProperty lv2:reportsLatency , lv2:integer ;\n"
           "        lv2:minimum 0 ;\n"
           "        lv2:maximum "
        << korvane::kMaxLatency
        << " ;\n"
           "        lv2:default 0\n"
           "    ]";
    const auto& ports = korvane::controlPorts();
    for (size_t i = 0; i < ports.size(); ++i) {
        const korvane::ControlPort& p = ports[i];
        out << " , [\n"
               "        a lv2:InputPort , lv2:ControlPort ;\n"
               "        lv2:index "
            << korvane::kFirstControlPort + i << " ;\n        lv2:symbol " << quoted(p.symbol)
            << " ;\n        lv2:name " << quoted(p.name) << " ;\n        lv2:portProperty lv2:integer";
        if (p.toggled) out << " , lv2:toggled";
        // An enumeration tells the host that the scale points are the only values worth offering.
        // It goes with labels, which name every position from min to max, and not with marks,
        // which name just a few positions of a continuous knob.
        if (!p.labels.empty()) out << " , lv2:enumeration";
        if (p.logarithmic) out << " , pprops:logarithmic";
        if (p.group) out << " ;\n        pg:group <" KORVANE_URI "#group_" << p.group << ">";
        if (p.unit != korvane::kNoUnit) out << " ;\n        units:unit " << unitName(p.unit);
        out << " ;\n        lv2:default " << p.start << " ;\n        lv2:minimum " << p.min
            << " ;\n        lv2:maximum " << p.max;
        std::vector<std::pair<int32_t, std::string>> points;
        // Label v belongs to position min + v, so in a port whose min is 1 the first label stands
        // at 1. Marks carry their own positions and are added as they are.
        for (size_t v = 0; v < p.labels.size(); ++v) points.emplace_back(p.min + static_cast<int32_t>(v), p.labels[v]);
        for (const auto& [v, label] : p.marks) points.emplace_back(v, label);
        // With neither labels nor marks the property is left out, because lv2:scalePoint needs at
        // least one object after it.
        if (!points.empty()) {
            out << " ;\n        lv2:scalePoint";
            for (size_t v = 0; v < points.size(); ++v)
                out << (v ? " ," : "") << " [\n            rdfs:label " << quoted(points[v].second)
                    << " ;\n            rdf:value " << points[v].first << "\n        ]";
        }
        out << "\n    ]";
    }
    out << " , [\n"
           "        a lv2:OutputPort , atom:AtomPort ;\n"
           "        atom:bufferType atom:Sequence ;\n"
           "        atom:supports patch:Message ;\n"
           "        lv2:designation lv2:control ;\n"
           "        lv2:index "
        << korvane::notifyPortIndex()
        << " ;\n"
           "        lv2:symbol \"notify\" ;\n"
           "        lv2:name \"Notify\" ;\n"
           "        rdfs:comment \"The files loaded, as patch:Set messages, and the sequencer's current phrase\"\n"
           "    ] , [\n"
           "        a lv2:OutputPort , lv2:ControlPort ;\n"
           "        lv2:index "
        << korvane::stepPortIndex()
        << " ;\n"
           "        lv2:symbol \"seq_step\" ;\n"
           "        lv2:name \"Sequencer Step\" ;\n"
           "        rdfs:comment \"The step the sequencer plays, 0 while it stands\" ;\n"
           "        lv2:portProperty lv2:integer ;\n"
           "        lv2:minimum 0 ;\n"
           "        lv2:maximum 16 ;\n"
           "        lv2:default 0\n"
           "    ]";
    out << " .\n";
    // The window receives the loaded files and the current phrase through the notify port. The
    // notification finds that port by symbol, so "notify" here must match the symbol given to it
    // above.
    if (!uiBinary.empty())
        out << "\n<" KORVANE__ui ">\n"
               "    a ui:X11UI ;\n"
               "    lv2:requiredFeature urid:map , ui:idleInterface ;\n"
               "    lv2:optionalFeature ui:parent , ui:resize ;\n"
               "    lv2:extensionData ui:idleInterface ;\n"
               "    ui:portNotification [\n"
               "        ui:plugin <" KORVANE_URI "> ;\n"
               "        lv2:symbol \"notify\" ;\n"
               "        ui:notifyType atom:Object\n"
               "    ] .\n";
    // Closing writes out what is still buffered, so a failure at that point, such as a full disk,
    // shows in the test below. Left to the destructor, it would go unreported and the program
    // would exit with 0.
    out.close();
    if (!out) {
        std::fprintf(stderr, "korvane-lv2-ttl: cannot write %s\n", ttl.c_str());
        return 1;
    }
    return 0;
}
