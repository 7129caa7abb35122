// The message box the windows show an error or a notice in. The Qt layer implements it; tests
// keep the messages.
#pragma once

#include <string>

namespace korvane {

class MessageBox {
public:
    virtual ~MessageBox() = default;
    virtual void show(const std::string& text) = 0;
};

}  // namespace korvane
