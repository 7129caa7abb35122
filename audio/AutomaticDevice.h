// The sound device of the choice "Automatic": its devices tried in order at every open (JACK,
// PulseAudio, ALSA), the first that opens playing until it is closed.
#pragma once

#include <memory>
#include <vector>

#include "audio/AudioDevice.h"

namespace korvane {

class AutomaticDevice : public AudioDevice {
public:
    explicit AutomaticDevice(std::vector<std::unique_ptr<AudioDevice>> choices);

    // Throws std::runtime_error with every device's message ("JACK: ...; ALSA: ...") when none opens.
    void open(AudioSource& source, unsigned periodFrames) override;
    double rate() const override { return chosen_ != nullptr ? chosen_->rate() : kEngineRate; }
    void start() override;
    void stop() override;
    void close() override;
    void forget() override;
    bool isOpen() const override { return chosen_ != nullptr && chosen_->isOpen(); }
    bool lost() const override { return chosen_ != nullptr && chosen_->lost(); }
    uint64_t lateCycles() const override { return chosen_ != nullptr ? chosen_->lateCycles() : 0; }
    unsigned periodFrames() const override { return chosen_ != nullptr ? chosen_->periodFrames() : 0; }
    const char* name() const override { return chosen_ != nullptr ? chosen_->name() : "none"; }

private:
    std::vector<std::unique_ptr<AudioDevice>> choices_;
    AudioDevice* chosen_ = nullptr;  // the one opened last, kept after a close for its name
};

}  // namespace korvane
