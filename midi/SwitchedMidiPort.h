// The MIDI port of a program that changes its output's mode while it runs: one port, with one
// inbox, in front of the port the mode plays through (Live's belongs to the sound device, the
// other one is the MIDI systems'). The windows keep this one across every change.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "midi/MidiPort.h"

namespace korvane {

class SwitchedMidiPort : public MidiPort {
public:
    // standing: the port that serves whenever no other is given.
    explicit SwitchedMidiPort(std::unique_ptr<MidiPort> standing);

    // From here on `port` serves in place of the one before (null: the standing one again); the
    // one it replaces is closed first, and let go of unless it is the standing one.
    void replace(std::unique_ptr<MidiPort> port);
    MidiPort& current() { return *current_; }

    std::vector<std::string> productNames() override { return current_->productNames(); }
    void open(const std::string& productName) override { current_->open(productName); }
    void start() override { current_->start(); }
    void reset() override { current_->reset(); }
    void close() override { current_->close(); }
    bool isOpen() const override { return current_->isOpen(); }

private:
    std::unique_ptr<MidiPort> standing_;
    std::unique_ptr<MidiPort> given_;
    MidiPort* current_;
};

}  // namespace korvane
