// The output stream of a program that changes mode while it runs: the stream of the chosen mode
// (Live or Classic) behind one face, so the windows and the sequencer keep theirs across a
// change. Its positions and late buffers go on counting from where the stream before left them.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "audio/OutputStream.h"

namespace korvane {

class SwitchedOutput : public OutputStream {
public:
    // Makes a closed stream of one mode: Live's when live, else Classic's.
    using Maker = std::function<std::unique_ptr<OutputStream>(bool live)>;

    SwitchedOutput(std::unique_ptr<OutputStream> first, Maker make);
    ~SwitchedOutput() override;

    // The user-interface thread, with the stream closed: the stream of that mode in place of
    // this one, which is let go of (a Live one closes its device), with the same buffers, sound
    // system and sink. Nothing when it is that mode already.
    void select(bool live);
    OutputStream& current() { return *current_.load(std::memory_order_acquire); }

    void Open() override { current().Open(); }
    void Close() override { current().Close(); }
    bool isOpen() const override { return now().isOpen(); }
    void Start() override { current().Start(); }
    void Stop() override { current().Stop(); }
    bool running() const override { return now().running(); }
    void setBufferSize(int32_t bytes) override { current().setBufferSize(bytes); }
    int32_t BufferSize() const override { return now().BufferSize(); }
    void setNumBuffers(int32_t n) override { current().setNumBuffers(n); }
    int32_t NumBuffers() const override { return now().NumBuffers(); }
    void setSink(StreamSink* sink) override;
    uint64_t lateBuffers() const override { return lateBefore_ + now().lateBuffers(); }
    std::string notice() override { return current().notice(); }
    bool deviceLost() const override { return now().deviceLost(); }
    void setAudioSystem(AudioSystem system) override;
    bool live() const override { return now().live(); }
    // Also on the render thread (the step tick stamps its changes with it).
    uint64_t renderPosition() const override {
        return positionBefore_.load(std::memory_order_relaxed) + now().renderPosition();
    }
    uint64_t playPosition() const override {
        return positionBefore_.load(std::memory_order_relaxed) + now().playPosition();
    }

private:
    const OutputStream& now() const { return *current_.load(std::memory_order_acquire); }

    Maker make_;
    std::unique_ptr<OutputStream> stream_;
    // Read on the render thread, changed only while no stream renders.
    std::atomic<OutputStream*> current_;
    std::atomic<uint64_t> positionBefore_{0};
    uint64_t lateBefore_ = 0;
    StreamSink* sink_ = nullptr;
    AudioSystem system_ = AudioSystem::Automatic;
    bool systemSet_ = false;
};

}  // namespace korvane
