// An output stream that plays only as far as its owner renders it: the offline renderer's and the
// tests' stand-in for the sound device. Starting and stopping tell the engine, as a real stream does;
// it keeps the buffer settings and the chain without a device behind them.
#pragma once

#include <algorithm>

#include "audio/OutputStream.h"
#include "audio/StreamSink.h"
#include "engine/Engine.h"

namespace korvane {

class OfflineOutput : public OutputStream {
public:
    explicit OfflineOutput(Engine& engine) : engine_(engine) {}
    void Open() override {
        if (open_) return;
        if (sink_ != nullptr) sink_->streamOpened();
        open_ = true;
    }
    void Close() override {
        if (running_) Stop();
        if (!open_) return;
        open_ = false;
        if (sink_ != nullptr) sink_->streamClosed();
    }
    bool isOpen() const override { return open_; }
    void Start() override {
        ++starts;
        if (running_) return;
        Open();
        running_ = true;
        engine_.setStreamRunning(true);
    }
    void Stop() override {
        ++stops;
        running_ = false;
        engine_.setStreamRunning(false);
    }
    bool running() const override { return running_; }

    void setBufferSize(int32_t bytes) override { bufferSize_ = std::max(bytes, int32_t{32}); }
    int32_t BufferSize() const override { return bufferSize_; }
    void setNumBuffers(int32_t n) override {
        if (n > 1) numBuffers_ = std::min(n, int32_t{500});
    }
    int32_t NumBuffers() const override { return numBuffers_; }
    void setSink(StreamSink* sink) override { sink_ = sink; }
    uint64_t lateBuffers() const override { return 0; }

    // The owner's rendered buffer, handed on as the device would after playing it.
    void played(const uint8_t* bytes, uint32_t n) {
        if (sink_ != nullptr && open_) sink_->bufferPlayed(bytes, n);
    }

    int starts = 0;
    int stops = 0;

private:
    Engine& engine_;
    bool running_ = false;
    bool open_ = false;
    int32_t bufferSize_ = kDefaultBufferSize;
    int32_t numBuffers_ = kDefaultNumBuffers;
    StreamSink* sink_ = nullptr;
};

}  // namespace korvane
