// The sound device over RtAudio: PulseAudio (PipeWire's Pulse server included) or ALSA, the
// system's default output. 16-bit mono at 44100 Hz; a server that runs at another rate gets float
// samples at its own rate, resampled by the stream. (JACK has devices of its own: JackDevice,
// JackLiveDevice.)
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
    // The name the sound server shows for the stream.
    static constexpr const char* kStreamName = "Korvane";

    // PulseAudio or ALSA; any other system fails every open.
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
    const char* name() const override;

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
    // Throws std::runtime_error with the system's message.
    void openSystem(unsigned periodFrames);

    AudioSystem system_;
    AudioSource* source_ = nullptr;
    std::unique_ptr<RtAudio> audio_;
    std::unique_ptr<Link> link_;
    double rate_ = kEngineRate;
};

}  // namespace korvane
