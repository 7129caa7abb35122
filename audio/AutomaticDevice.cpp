/*
 * Forwards the device calls to chosen_, which open() points at the first device that opens. Before
 * any successful open, start() throws while stop(), close() and forget() do nothing.
 */
#include "audio/AutomaticDevice.h"

#include <stdexcept>
#include <string>

namespace korvane {

AutomaticDevice::AutomaticDevice(std::vector<std::unique_ptr<AudioDevice>> choices) : choices_(std::move(choices)) {}

void AutomaticDevice::open(AudioSource& source, unsigned periodFrames) {
    // The previous device must be let go before chosen_ moves to another.
    close();
    std::string errors;
    for (const std::unique_ptr<AudioDevice>& d : choices_) {
        try {
            d->open(source, periodFrames);
            chosen_ = d.get();
            return;
        } catch (const std::exception& e) {
            errors += std::string(errors.empty() ? "" : "; ") + d->name() + ": " + e.what();
        }
    }
    // Reached with an empty list too; the message is then empty.
    chosen_ = nullptr;
    throw std::runtime_error(errors);
}

void AutomaticDevice::start() {
    if (chosen_ == nullptr) throw std::runtime_error("the sound device is not open");
    chosen_->start();
}

void AutomaticDevice::stop() {
    if (chosen_ != nullptr) chosen_->stop();
}

void AutomaticDevice::close() {
    if (chosen_ != nullptr) chosen_->close();
}

void AutomaticDevice::forget() {
    if (chosen_ != nullptr) chosen_->forget();
}

}  // namespace korvane
