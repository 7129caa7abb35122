// The MIDI input port MidiInput1: the installed input devices by product name, one of them
// opened, started, reset and closed, and its messages waiting in an inbox for the
// user-interface thread. While a device is open Korvane also has an input port of its own,
// named "Korvane", that other programs can connect to.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "midi/MidiInbox.h"

namespace korvane {

inline constexpr const char* kOwnPortName = "Korvane";

// An error of the MIDI input component, shown by the application's error handler.
class MidiError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline MidiError notInstalled(const std::string& productName) {
    return MidiError("MIDI Input Device " + productName + " not installed ");
}

class MidiPort {
public:
    virtual ~MidiPort() = default;

    // The product names of the installed input devices, in device-number order.
    virtual std::vector<std::string> productNames() = 0;
    // Selects the first device with this product name and opens it; throws MidiError, and
    // leaves the port closed, when no device has the name or the device cannot be opened.
    virtual void open(const std::string& productName) = 0;
    // Messages are received from here on.
    virtual void start() = 0;
    // Stops receiving and discards the messages still waiting.
    virtual void reset() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    MidiInbox& inbox() { return *inbox_; }
    // A port that serves behind another one (SwitchedMidiPort) leaves its messages in that one's
    // inbox. Before the port is opened.
    void shareInbox(MidiInbox& inbox) { inbox_ = &inbox; }

private:
    MidiInbox own_;
    MidiInbox* inbox_ = &own_;
};

}  // namespace korvane
