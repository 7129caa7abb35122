#include "audio/AlsaMidiInput.h"

#include <RtMidi.h>
#include <unistd.h>

#include "audio/LiveStream.h"

namespace korvane {

namespace {

// RtMidi's warnings would go to stderr; an error is kept instead of thrown.
void keepError(RtMidiError::Type type, const std::string& text, void* error) {
    if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING) return;
    static_cast<std::string*>(error)->assign(text);
}

}  // namespace

AlsaMidiInput::AlsaMidiInput(LiveStream& stream, std::string deviceNode)
    : stream_(stream), node_(std::move(deviceNode)) {}

AlsaMidiInput::~AlsaMidiInput() { close(); }

bool AlsaMidiInput::open() {
    if (in_) return true;
    error_.clear();
    // Without the node alsa-lib would only complain on stderr.
    if (::access(node_.c_str(), R_OK | W_OK) != 0) return false;
    try {
        auto in = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, kClientName);
        in->setErrorCallback(keepError, &error_);
        in->setCallback(received, this);
        in->openVirtualPort(kPortName);
        if (!error_.empty()) return false;
        in_ = std::move(in);
    } catch (const RtMidiError& e) {
        error_ = e.getMessage();
        return false;
    }
    return true;
}

void AlsaMidiInput::close() {
    // RtMidi joins its input thread here: no message reaches the stream afterwards.
    in_.reset();
}

void AlsaMidiInput::received(double, std::vector<unsigned char>* message, void* self) {
    if (message == nullptr || message->empty()) return;
    static_cast<AlsaMidiInput*>(self)->stream_.arrive(message->data(), message->size());
}

}  // namespace korvane
