// The MIDI port over RtMidi: ALSA sequencer ports where the sequencer exists, then JACK MIDI
// ports where a JACK server runs, each named "client:port" as aconnect -l and jack_lsp show them.
// The opened device is connected to Korvane's own input port "Korvane", which exists in every
// MIDI system present, so keyboards and sequencers can be connected to it with aconnect,
// jack_connect or a patchbay: "Korvane:Korvane" in ALSA, "Korvane MIDI:Korvane" in JACK, where
// the client "Korvane" is the sound output's and a second client of that name would be renamed
// "Korvane-01" or not, depending on which of the two came first.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "midi/MidiPort.h"

class RtMidiIn;
typedef struct _jack_client jack_client_t;

namespace korvane {

class RtMidiPort : public MidiPort {
public:
    RtMidiPort();
    ~RtMidiPort() override;

    static constexpr const char* kAlsaClientName = "Korvane";
    static constexpr const char* kJackClientName = "Korvane MIDI";
    static constexpr const char* kJackWatchName = "Korvane MIDI watch";

    std::vector<std::string> productNames() override;
    void open(const std::string& productName) override;
    void start() override;
    void reset() override;
    void close() override;
    bool isOpen() const override { return open_; }

    // The JACK server went away since the port last looked at it (its devices are then gone).
    bool jackServerGone() const { return jackGone_.load(std::memory_order_acquire); }

    // "client:port" from RtMidi's name of an ALSA port ("client:port 20:0"); other names as they are.
    static std::string productName(const std::string& rtMidiName, bool alsa);

private:
    struct System {
        RtMidiPort* owner = nullptr;
        int lane = 0;
        bool alsa = false;
        std::unique_ptr<RtMidiIn> in;
        std::string error;  // the last error RtMidi reported on this system
    };
    struct Device {
        System* system;
        unsigned index;
        std::string name;
    };

    // While closed: connects afresh to every MIDI system present (a JACK server started since
    // the last look is found).
    void connect();
    // The devices of the connected systems as they are now.
    void list();
    static void received(double deltaTime, std::vector<unsigned char>* message, void* context);
    // After the JACK server has gone away: RtMidi's JACK side is let go of, never used again.
    void forgetDeadJack();
    // Closes the JACK clients of a server that still runs.
    void closeJack();

    std::array<System, 2> systems_;
    std::vector<Device> devices_;
    bool open_ = false;
    jack_client_t* watch_ = nullptr;
    std::atomic<bool> jackGone_{false};
    std::atomic<int> jackLeft_{0};  // RtMidi's JACK clients the watch has heard leave
    std::atomic<bool> started_{false};
    std::atomic<int64_t> startNs_{0};
};

}  // namespace korvane
