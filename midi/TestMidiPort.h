// A MIDI port with devices of the test's choosing and events the test sends itself, through
// the same inbox as a real port. Without devices it is also the port of programs that take no
// MIDI input (the offline renderer).
#pragma once

#include <algorithm>
#include <chrono>
#include <initializer_list>

#include "midi/MidiPort.h"

namespace korvane {

class TestMidiPort : public MidiPort {
public:
    explicit TestMidiPort(std::vector<std::string> devices = {}) : devices(std::move(devices)) {}

    std::vector<std::string> productNames() override { return devices; }
    void open(const std::string& productName) override {
        if (std::find(devices.begin(), devices.end(), productName) == devices.end())
            throw notInstalled(productName);
        if (failOpen) throw MidiError("MIDI input device " + productName + " cannot be opened");
        openDevice = productName;
        ++opens;
    }
    void start() override {
        started = true;
        startTime_ = std::chrono::steady_clock::now();
    }
    void reset() override {
        started = false;
        inbox().clear();
        ++resets;
    }
    void close() override {
        started = false;
        openDevice.clear();
        ++closes;
    }
    bool isOpen() const override { return !openDevice.empty(); }

    // A message from the open, started device; false (and nothing sent) otherwise.
    bool send(std::initializer_list<uint8_t> bytes) {
        if (!started) return false;
        const std::vector<uint8_t> b(bytes);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - startTime_);
        inbox().push(kLane, MidiEvent::fromBytes(b.data(), b.size(), static_cast<uint32_t>(ms.count())));
        return true;
    }

    std::vector<std::string> devices;
    bool failOpen = false;
    std::string openDevice;
    bool started = false;
    int opens = 0, resets = 0, closes = 0;

private:
    static constexpr int kLane = MidiInbox::kLanes - 1;
    std::chrono::steady_clock::time_point startTime_ = std::chrono::steady_clock::now();
};

}  // namespace korvane
