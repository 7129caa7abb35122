// The device used when no sound device can be opened: it plays nothing but takes the frames in
// real time, paced by the clock, so the sequencer, the meter and recording go on as with sound.
#pragma once

#include <semaphore.h>

#include <atomic>
#include <thread>
#include <vector>

#include "audio/AudioDevice.h"

namespace korvane {

class NullAudioDevice : public AudioDevice {
public:
    NullAudioDevice();
    ~NullAudioDevice() override;
    NullAudioDevice(const NullAudioDevice&) = delete;
    NullAudioDevice& operator=(const NullAudioDevice&) = delete;

    void open(AudioSource& source, unsigned periodFrames) override;
    double rate() const override { return kEngineRate; }
    void start() override;
    void stop() override;
    void close() override;
    bool isOpen() const override { return source_ != nullptr; }
    const char* name() const override { return "silent"; }

private:
    void run();

    AudioSource* source_ = nullptr;
    std::vector<int16_t> period_;
    std::thread thread_;
    std::atomic<bool> quit_{false};
    sem_t wake_;  // posted by stop() to end the wait for the next period at once
};

}  // namespace korvane
