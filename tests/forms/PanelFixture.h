// A created front panel over a fresh engine, with a record of every message the display shows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "forms/FrontPanel.h"

namespace korvane::testing {

struct Panel {
    PanelPositions positions;
    Engine engine{positions};
    TForm1 form{engine};
    std::vector<std::string> shown;

    explicit Panel(bool create = true) {
        if (create) form.FormCreate();
        form.MMLEDLABEL1.OnCaptionSet = [this](const std::string& text) { shown.push_back(text); };
    }

    // Turns knob n to v the way a user would; when it already sits there, it is first moved away,
    // so its handler runs for v.
    void turn(int n, int32_t v) {
        RangeControl& k = form.MMWheel(n);
        if (k.Value() == v) k.setValue(v == k.MinValue() ? k.MaxValue() : k.MinValue());
        k.setValue(v);
    }
    std::string last() const { return shown.empty() ? std::string() : shown.back(); }
};

inline std::unique_ptr<Panel> makePanel(bool create = true) { return std::make_unique<Panel>(create); }

}  // namespace korvane::testing
