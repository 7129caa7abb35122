// The sound device over RtAudio: JACK, PulseAudio (PipeWire's Pulse server included) or ALSA, one
// chosen or, for Automatic, the first that opens in that order. 16-bit mono at 44100 Hz; a server
// that runs at another rate gets float samples at its own rate, resampled by the stream. On JACK
// the client is "Korvane" and its output goes to the physical playback ports (both of a stereo
// pair, the same sound in each).
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/AudioDevice.h"
#include "audio/AudioSystem.h"

class RtAudio;

namespace korvane {

class RtAudioDevice : public AudioDevice {
public:
    static constexpr const char* kJackClientName = "Korvane";

    // Silent is no sound server: every open fails.
    explicit RtAudioDevice(AudioSystem system);
    ~RtAudioDevice() override;
    RtAudioDevice(const RtAudioDevice&) = delete;
    RtAudioDevice& operator=(const RtAudioDevice&) = delete;

    void open(AudioSource& source, unsigned periodFrames) override;
    double rate() const override { return rate_; }
    void start() override;
    void stop() override;
    void close() override;
    void forget() override;
    bool isOpen() const override;
    const char* name() const override { return name_; }

    // The device's thread (RtAudio's callback).
    void play(void* out, unsigned frames);

    // What RtAudio's callback reaches the device through. A forgotten stream keeps its link, cut,
    // so a late callback of it plays silence instead of reading the ring.
    struct Link {
        RtAudioDevice* device = nullptr;
        size_t bytesPerFrame = 0;
        std::atomic<bool> live{true};
        std::atomic<int64_t> lastCallbackNs{0};  // monotonic clock
    };

private:
    // Started, yet no callback for a while: the server has gone away.
    bool silentTooLong() const;
    // Opens one system; throws std::runtime_error with its message.
    void openSystem(AudioSystem system, unsigned periodFrames);

    AudioSystem system_;
    AudioSource* source_ = nullptr;
    std::unique_ptr<RtAudio> audio_;
    std::unique_ptr<Link> link_;
    double rate_ = kEngineRate;
    unsigned channels_ = 1;
    const char* name_ = "none";
    // Mono frames before they are copied to every channel.
    std::vector<int16_t> mono16_;
    std::vector<float> monoFloat_;
};

}  // namespace korvane
