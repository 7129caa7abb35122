// The windows' message box as the desktop shows it: each text in a Qt message box over the
// application's windows (the desktop's Tell).
#pragma once

#include <functional>
#include <string>

#include "controls/MessageBox.h"

namespace korvane::ui {

class QtMessageBox final : public MessageBox {
public:
    explicit QtMessageBox(std::function<void(const std::string&)> tell) : tell_(std::move(tell)) {}
    void show(const std::string& text) override {
        if (tell_) tell_(text);
    }

private:
    std::function<void(const std::string&)> tell_;
};

}  // namespace korvane::ui
