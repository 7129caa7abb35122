// A file dialog for tests: answers every run with the scripted path (nothing = cancel) and keeps
// what it was shown.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "files/FileDialog.h"

namespace korvane::testing {

class ScriptedDialog final : public FileDialog {
public:
    std::optional<std::string> run(const DialogSetup& setup) override {
        seen.push_back(setup);
        return next;
    }
    std::optional<std::string> next;
    std::vector<DialogSetup> seen;
};

}  // namespace korvane::testing
