/*
 * Keeps one inbox across changes of port: the standing port is given it at construction, a
 * replacement when it takes over.
 */
#include "midi/SwitchedMidiPort.h"

namespace korvane {

SwitchedMidiPort::SwitchedMidiPort(std::unique_ptr<MidiPort> standing)
    : standing_(std::move(standing)), current_(standing_.get()) {
    standing_->shareInbox(inbox());
}

void SwitchedMidiPort::replace(std::unique_ptr<MidiPort> port) {
    // Stopped and closed first, because assigning given_ destroys a previously given port.
    current_->reset();
    current_->close();
    given_ = std::move(port);
    if (given_) given_->shareInbox(inbox());
    current_ = given_ ? given_.get() : standing_.get();
}

}  // namespace korvane
