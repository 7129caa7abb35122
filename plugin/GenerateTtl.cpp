// korvane-lv2-ttl: writes the plugin's description (korvane.ttl) from the control list, so the
// ports a host sees are the ones the plugin reads.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "plugin/ControlPorts.h"
#include "plugin/Uris.h"

namespace {

std::string quoted(const std::string& s) {
    std::string q = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') q += '\\';
        q += c;
    }
    return q + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: korvane-lv2-ttl OUT.ttl\n");
        return 2;
    }
    std::ofstream out(argv[1]);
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
           "@prefix log: <http://lv2plug.in/ns/ext/log#> .\n\n";
    const char* files[][3] = {{KORVANE__loadPatch, "Load patch", "A Korvane patch file (.kvp)"},
                              {KORVANE__loadSequence, "Load sequence", "A Korvane sequence file (.kvs)"},
                              {KORVANE__loadState, "Load state", "A Korvane state file (.kvb)"}};
    for (const auto& f : files)
        out << "<" << f[0] << ">\n    a lv2:Parameter ;\n    rdfs:label " << quoted(f[1])
            << " ;\n    rdfs:comment " << quoted(f[2]) << " ;\n    rdfs:range atom:Path .\n\n";

    out << "<" KORVANE_URI ">\n"
           "    a lv2:InstrumentPlugin ;\n"
           "    doap:name \"Korvane\" ;\n"
           "    lv2:minorVersion 0 ;\n"
           "    lv2:microVersion 1 ;\n"
           "    lv2:requiredFeature urid:map ;\n"
           "    lv2:optionalFeature lv2:hardRTCapable , log:log , work:schedule ;\n"
           "    lv2:extensionData state:interface , work:interface ;\n";
    out << "    patch:writable <" KORVANE__loadPatch "> , <" KORVANE__loadSequence "> , <" KORVANE__loadState
           "> ;\n";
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
           "        lv2:maximum 4096 ;\n"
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
        if (!p.labels.empty()) out << " , lv2:enumeration";
        out << " ;\n        lv2:default " << p.start << " ;\n        lv2:minimum " << p.min
            << " ;\n        lv2:maximum " << p.max;
        if (!p.labels.empty()) {
            out << " ;\n        lv2:scalePoint";
            for (size_t v = 0; v < p.labels.size(); ++v)
                out << (v ? " ," : "") << " [\n            rdfs:label " << quoted(p.labels[v])
                    << " ;\n            rdf:value " << p.min + static_cast<int32_t>(v) << "\n        ]";
        }
        out << "\n    ]";
    }
    out << " .\n";
    out.close();
    if (!out) {
        std::fprintf(stderr, "korvane-lv2-ttl: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
