#include "files/DesktopMemory.h"

#include <climits>

namespace korvane {

namespace {

// Larger than any screen, smaller than a sum of two that overflows.
constexpr int kLargest = 1 << 16;

bool readNumber(const IniFile& ini, const std::string& key, int& out) {
    // A missing key and one that is not a number both read as the sentinel.
    const int32_t v = ini.ReadInteger(DesktopMemory::kSection, key, INT32_MIN);
    if (v == INT32_MIN || v <= -kLargest || v >= kLargest) return false;
    out = v;
    return true;
}

DesktopMemory::Place readPlace(const IniFile& ini, const std::string& name, bool sized) {
    DesktopMemory::Place p;
    p.known = readNumber(ini, name + "Left", p.left) && readNumber(ini, name + "Top", p.top);
    if (!p.known) p = {};
    if (sized && p.known && !(readNumber(ini, name + "Width", p.width) && readNumber(ini, name + "Height", p.height) &&
                              p.width > 0 && p.height > 0))
        p.width = p.height = 0;
    return p;
}

void writePlace(IniFile& ini, const std::string& name, const DesktopMemory::Place& p, bool sized) {
    if (!p.known) return;
    ini.WriteInteger(DesktopMemory::kSection, name + "Left", p.left);
    ini.WriteInteger(DesktopMemory::kSection, name + "Top", p.top);
    if (sized && p.width > 0 && p.height > 0) {
        ini.WriteInteger(DesktopMemory::kSection, name + "Width", p.width);
        ini.WriteInteger(DesktopMemory::kSection, name + "Height", p.height);
    }
}

}  // namespace

DesktopMemory DesktopMemory::read(const IniFile& ini) {
    DesktopMemory m;
    m.panel = readPlace(ini, "Panel", false);
    m.sequencer = readPlace(ini, "Sequencer", true);
    m.lastFolder = ini.ReadString(kSection, "LastFolder").value_or(std::string());
    return m;
}

void DesktopMemory::write(IniFile& ini) const {
    writePlace(ini, "Panel", panel, false);
    writePlace(ini, "Sequencer", sequencer, true);
    // A line break in a folder's name would end the value early and start a line of its own.
    if (!lastFolder.empty() && lastFolder.find_first_of("\r\n") == std::string::npos)
        ini.WriteString(kSection, "LastFolder", lastFolder);
}

}  // namespace korvane
