// Korvane's own ALSA sequencer input port "Korvane" in Live mode, where the sequencer device
// exists: keyboards and programs connect to it (aconnect), and each message that arrives goes to
// the stream stamped on arrival, to play at its offset in the next period. Without the device
// node nothing is opened and nothing is told: the JACK port is then Korvane's only one.
#pragma once

#include <memory>
#include <string>
#include <vector>

class RtMidiIn;

namespace korvane {

class LiveStream;

class AlsaMidiInput {
public:
    static constexpr const char* kDeviceNode = "/dev/snd/seq";
    static constexpr const char* kClientName = "Korvane";
    static constexpr const char* kPortName = "Korvane";

    explicit AlsaMidiInput(LiveStream& stream, std::string deviceNode = kDeviceNode);
    ~AlsaMidiInput();
    AlsaMidiInput(const AlsaMidiInput&) = delete;
    AlsaMidiInput& operator=(const AlsaMidiInput&) = delete;

    // Opens the port where the device node exists; true when it is there. A sequencer that
    // refuses the port leaves it missing, with its reason in error().
    bool open();
    void close();
    bool isOpen() const { return in_ != nullptr; }
    const std::string& error() const { return error_; }

private:
    // On RtMidi's input thread, the stream's one producer of arrivals.
    static void received(double deltaTime, std::vector<unsigned char>* message, void* self);

    LiveStream& stream_;
    std::string node_;
    std::unique_ptr<RtMidiIn> in_;
    std::string error_;
};

}  // namespace korvane
