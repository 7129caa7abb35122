// The MIDI port of Live mode. Korvane's own input port "Korvane" belongs to the sound device's
// JACK client and is read in its process callback, so it is always there while the server is;
// the device chosen in the setup dialog is one of the other clients' MIDI outputs, connected to
// it. Where the ALSA sequencer exists, an ALSA port "Korvane" lives as long as this one. What
// the callback applied reaches the windows through this port's inbox.
#pragma once

#include <string>
#include <vector>

#include "audio/AlsaMidiInput.h"
#include "midi/MidiPort.h"

namespace korvane {

class LiveStream;

class LiveMidiPort : public MidiPort {
public:
    // deviceNode: the ALSA sequencer's (a test names one of its own).
    explicit LiveMidiPort(LiveStream& stream, std::string deviceNode = AlsaMidiInput::kDeviceNode);
    ~LiveMidiPort() override;

    std::vector<std::string> productNames() override;
    // Connects the device to Korvane's port (and remembers it, to connect it again after the
    // server came back). Throws MidiError when no such device is there.
    void open(const std::string& productName) override;
    // Korvane's port is heard from here on, and no longer after reset.
    void start() override;
    void reset() override;
    void close() override;
    bool isOpen() const override { return open_; }

    const std::string& device() const { return device_; }
    // After the stream connected afresh: the chosen device to Korvane's port again.
    void reconnect();
    const AlsaMidiInput& alsa() const { return alsa_; }

private:
    LiveStream& stream_;
    AlsaMidiInput alsa_;
    std::string device_;
    bool open_ = false;
    bool started_ = false;
};

}  // namespace korvane
