// A patch that uses much of the voice, as port values and as a patch file for korvane-render.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/PanelPositions.h"
#include "files/PatchRecord.h"
#include "plugin/ControlPorts.h"
#include "tests/TestFiles.h"

namespace korvane::test {

struct TestPatch {
    // Knobs by number, switches (2, 17, 23) and selectors (1..6, 8) by their item index.
    std::vector<std::pair<int, int>> knobs = {{29, 0},   {30, 2},   {5, 7},     {19, 400},  {20, 600},
                                              {21, 40},  {16, 2500}, {17, 8000}, {13, 20000}, {14, 2000},
                                              {23, 1500}, {35, 60},  {26, 5000}, {27, 8000},  {41, 300},
                                              {10, 8000}, {8, 9000}, {38, 90}};
    std::vector<int> switchesOn = {2, 17};
    std::vector<std::pair<int, int>> selectors = {{1, 1}, {4, 3}, {8, 3}};

    // The ports' symbols and values.
    std::vector<std::pair<std::string, float>> ports() const {
        std::vector<std::pair<std::string, float>> v;
        for (const ControlPort& p : controlPorts()) {
            if (p.kind == ControlPort::kKnob)
                for (auto [n, value] : knobs)
                    if (n == p.number) v.emplace_back(p.symbol, static_cast<float>(value));
            if (p.kind == ControlPort::kSwitch)
                for (int n : switchesOn)
                    if (n == p.number) v.emplace_back(p.symbol, 1.0f);
            if (p.kind == ControlPort::kSelector)
                for (auto [n, index] : selectors)
                    if (n == p.number) v.emplace_back(p.symbol, static_cast<float>(index));
        }
        return v;
    }

    // The same setting as a patch file over the start-up patch.
    void writeFile(const std::string& path) const {
        PatchRecord r;
        r.Version = 3;
        for (int n = 1; n <= kWheelCount; ++n) r.Knobs[n - 1] = kKnobRows[n].start;
        for (auto [n, value] : knobs) r.Knobs[n - 1] = value;
        for (int n : switchesOn) r.Switches[n == 17 ? 0 : n == 23 ? 1 : 2] = 1;
        for (auto [n, index] : selectors) r.Selectors[n == 8 ? 6 : n - 1] = index;
        const PatchRecord::Bytes b = r.encode();
        korvane::testing::writeAll(path, {b.begin(), b.end()});
    }
};

}  // namespace korvane::test
