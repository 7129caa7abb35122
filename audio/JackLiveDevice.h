// The sound device of Live mode on JACK: one client "Korvane" of our own for the whole run, with
// its output ports ("outport 0", "outport 1" as before) and a MIDI input port "Korvane". The
// process callback reads the MIDI port and hands each event, at its frame, to the source before
// asking it for the period's sound, so notes land on the sample they were played at.
//
// The client is never closed or re-created while its server lives, so every connection another
// client made to its ports stays. A server that goes away is told through lost(); the stream
// then makes a new device when the server is back.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/AudioDevice.h"

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

namespace korvane {

class JackLiveDevice : public AudioDevice {
public:
    static constexpr const char* kClientName = "Korvane";
    static constexpr const char* kMidiPortName = "Korvane";
    static constexpr unsigned kOutputs = 2;

    JackLiveDevice() = default;
    ~JackLiveDevice() override;
    JackLiveDevice(const JackLiveDevice&) = delete;
    JackLiveDevice& operator=(const JackLiveDevice&) = delete;

    // Opens the client and registers its ports; the period is the server's. Throws
    // std::runtime_error when no server runs or it does not run at 44100 Hz.
    void open(AudioSource& source, unsigned periodFrames) override;
    double rate() const override { return rate_; }
    // Activates the client and connects the outputs to the physical playback ports (once per
    // client: what the user changed afterwards is left as it is).
    void start() override;
    void stop() override;
    void close() override;
    void forget() override;
    bool isOpen() const override { return client_ != nullptr; }
    const char* name() const override { return "JACK"; }
    bool lost() const override { return lost_.load(std::memory_order_acquire); }
    uint64_t lateCycles() const override { return xruns_.load(std::memory_order_relaxed); }
    unsigned periodFrames() const override { return period_; }

    // ---- MIDI sources (user-interface thread, while open) ----
    // The MIDI output ports of the other clients, "client:port".
    std::vector<std::string> midiSources() const;
    // Connects a source to our MIDI port; false when it does not exist or the server refuses.
    bool connectMidiSource(const std::string& port);
    void disconnectMidiSource(const std::string& port);
    // The server's frame clock at the first period: where sample 0 of the engine was played.
    uint64_t firstFrameTime() const { return first_.load(std::memory_order_acquire); }
    // Our MIDI port's full name ("Korvane:Korvane", or the name the server gave the client).
    std::string midiPortName() const;

private:
    static int process(uint32_t frames, void* self);
    static int xrun(void* self);
    void run(uint32_t frames);

    jack_client_t* client_ = nullptr;
    jack_port_t* outputs_[kOutputs] = {};
    jack_port_t* midiIn_ = nullptr;
    AudioSource* source_ = nullptr;
    LiveAudioSource* live_ = nullptr;
    double rate_ = kEngineRate;
    unsigned period_ = 0;
    bool connected_ = false;
    std::vector<int16_t> mono_;
    std::atomic<bool> lost_{false};
    std::atomic<bool> active_{false};
    std::atomic<uint64_t> xruns_{0};
    std::atomic<uint64_t> first_{0};
    bool ran_ = false;
};

}  // namespace korvane
