#include "audio/SwitchedOutput.h"

#include <algorithm>

namespace korvane {

SwitchedOutput::SwitchedOutput(std::unique_ptr<OutputStream> first, Maker make)
    : make_(std::move(make)), stream_(std::move(first)), current_(stream_.get()) {}

SwitchedOutput::~SwitchedOutput() = default;

void SwitchedOutput::setSink(StreamSink* sink) {
    sink_ = sink;
    current().setSink(sink);
}

void SwitchedOutput::setAudioSystem(AudioSystem system) {
    system_ = system;
    systemSet_ = true;
    current().setAudioSystem(system);
}

void SwitchedOutput::select(bool live) {
    if (live == stream_->live()) return;
    const int32_t bytes = stream_->BufferSize(), buffers = stream_->NumBuffers();
    stream_->Close();
    // Everything the old stream rendered counts as heard: the windows show it at once.
    positionBefore_.fetch_add(std::max(stream_->renderPosition(), stream_->playPosition()),
                              std::memory_order_relaxed);
    lateBefore_ += stream_->lateBuffers();
    // The old one goes before the new one is made: a Live stream's JACK client and the next
    // one's are never there at once.
    stream_.reset();
    stream_ = make_(live);
    current_.store(stream_.get(), std::memory_order_release);
    stream_->setBufferSize(bytes);
    stream_->setNumBuffers(buffers);
    if (systemSet_) stream_->setAudioSystem(system_);
    stream_->setSink(sink_);
}

}  // namespace korvane
