// The plugin's instance without the LV2 entry points, for tests that look inside it (the step
// clock) while a host's transport runs it.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "plugin/KorvanePlugin.h"

namespace korvane::test {

class DirectPlugin {
public:
    explicit DirectPlugin(double rate = 44100) : plugin(rate) {
        for (const ControlPort& p : controlPorts()) controls.push_back(static_cast<float>(p.start));
        for (size_t i = 0; i < controls.size(); ++i) plugin.connectControl(i, &controls[i]);
        out.resize(KorvanePlugin::kMaxBlock);
        plugin.connectOutput(out.data());
        plugin.connectLatency(&latency);
        plugin.connectStep(&step);
        plugin.activate();
    }
    float& control(const std::string& symbol) {
        for (size_t i = 0; i < controlPorts().size(); ++i)
            if (symbol == controlPorts()[i].symbol) return controls[i];
        throw std::runtime_error("no port " + symbol);
    }
    // A block, with a transport report at its first frame when given.
    void run(uint32_t frames, const HostTransport::Report* report = nullptr) {
        plugin.beginBlock(frames);
        if (report) plugin.transport(0, *report);
        plugin.endBlock();
    }

    KorvanePlugin plugin;
    std::vector<float> controls;
    std::vector<float> out;
    float latency = 0;
    float step = -1;
};

}  // namespace korvane::test
