/*
 * Connects a chosen JACK MIDI output to Korvane's port and switches the hearing of MIDI on and off
 * in the stream. The connection is made by the stream's JACK device, looked up afresh each time
 * because it can be replaced or absent; device_ keeps the name, so reconnect can restore the
 * connection on a new one.
 */
#include "audio/LiveMidiPort.h"

#include <algorithm>

#include "audio/JackLiveDevice.h"
#include "audio/LiveStream.h"

namespace korvane {

LiveMidiPort::LiveMidiPort(LiveStream& stream, std::string deviceNode)
    : stream_(stream), alsa_(stream, std::move(deviceNode)) {
    alsa_.open();
}

LiveMidiPort::~LiveMidiPort() = default;

std::vector<std::string> LiveMidiPort::productNames() {
    const JackLiveDevice* jack = stream_.jack();
    return jack != nullptr ? jack->midiSources() : std::vector<std::string>{};
}

void LiveMidiPort::open(const std::string& productName) {
    close();
    JackLiveDevice* jack = stream_.jack();
    const std::vector<std::string> names = productNames();
    // Without a JACK device the list is empty too, and any name counts as not installed.
    if (jack == nullptr || std::find(names.begin(), names.end(), productName) == names.end())
        throw notInstalled(productName);
    if (!jack->connectMidiSource(productName))
        throw MidiError("MIDI Input Device " + productName + " cannot be opened: the JACK server refused");
    // Kept only after success: a failed open leaves the port closed.
    device_ = productName;
    open_ = true;
}

void LiveMidiPort::start() {
    started_ = true;
    stream_.setMidiEnabled(true);
}

void LiveMidiPort::reset() {
    started_ = false;
    stream_.setMidiEnabled(false);
    inbox().clear();
}

void LiveMidiPort::close() {
    started_ = false;
    if (!open_) return;
    if (JackLiveDevice* jack = stream_.jack()) jack->disconnectMidiSource(device_);
    device_.clear();
    open_ = false;
}

void LiveMidiPort::reconnect() {
    if (!open_) return;
    if (JackLiveDevice* jack = stream_.jack()) jack->connectMidiSource(device_);
}

}  // namespace korvane
