// The Classic stream's sound device on JACK: a client "Korvane" with one output port per
// playback channel ("outport 0", "outport 1", at most two), connected to the physical playback
// ports while started, the same sound in each. At 44100 Hz each 16-bit sample goes out as
// sample / 32768; a server at another rate gets the stream's float samples at its own rate.
//
// A server that goes away is only marked here (libjack tells it on the client's notification
// thread); the client is closed later, on the caller's thread, never sooner than a quarter of a
// second after the server's goodbye. libjack's close cancels the notification thread wherever it
// is, and closed at the moment the server says goodbye, while that thread still takes in the
// server's last news, it leaves a lock of libjack's taken for good: every later open in the
// process then waits for ever. (RtAudio closes its JACK client just then, on a thread of its own,
// which is why this device is not RtAudio's.)
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/AudioDevice.h"

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

namespace korvane {

class JackDevice : public AudioDevice {
public:
    static constexpr const char* kClientName = "Korvane";
    static constexpr unsigned kMaxOutputs = 2;

    JackDevice() = default;
    ~JackDevice() override;
    JackDevice(const JackDevice&) = delete;
    JackDevice& operator=(const JackDevice&) = delete;

    // The period is the server's, whatever periodFrames asks. Throws std::runtime_error when no
    // server runs or it has no playback ports.
    void open(AudioSource& source, unsigned periodFrames) override;
    double rate() const override { return rate_; }
    // Activates the client and connects its outputs to the playback ports.
    void start() override;
    // Deactivates the client (which drops its connections).
    void stop() override;
    void close() override;
    // Lets go of a client whose server stopped calling back: from here it plays silence, and
    // it is closed at the next open, close or destruction.
    void forget() override;
    // Open, and its server has not gone away.
    bool isOpen() const override { return client_ != nullptr && !gone_ && !lost_.load(std::memory_order_acquire); }
    bool lost() const override { return lost_.load(std::memory_order_acquire); }
    unsigned periodFrames() const override { return period_; }
    const char* name() const override { return "JACK"; }

private:
    static int process(uint32_t frames, void* self);
    void run(uint32_t frames);
    // Started, yet no callback for a while: the server has stalled or gone away.
    bool silentTooLong() const;
    // Closes the client, whatever its state.
    void release();

    jack_client_t* client_ = nullptr;
    jack_port_t* outputs_[kMaxOutputs] = {};
    unsigned channels_ = 0;
    std::vector<std::string> playback_;  // the ports the outputs are connected to, in order
    AudioSource* source_ = nullptr;
    double rate_ = kEngineRate;
    unsigned period_ = 0;
    bool active_ = false;
    bool gone_ = false;  // forgotten: closed at the next open, close or destruction
    std::vector<int16_t> mono_;
    std::atomic<bool> lost_{false};
    std::atomic<bool> cut_{false};  // the callback no longer reads the source
    std::atomic<int64_t> lastCallbackNs_{0};  // monotonic clock
    std::atomic<int64_t> lostNs_{0};          // when the server said goodbye
};

}  // namespace korvane
