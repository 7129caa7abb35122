// A sound device that tests step: nothing plays until the test pulls frames, as the device's
// callback would, from the test's own thread. Each operation can be made to fail once.
#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/AudioDevice.h"

namespace korvane {

class ManualAudioDevice : public AudioDevice {
public:
    explicit ManualAudioDevice(double rate = kEngineRate) : rate_(rate) {}

    void open(AudioSource& source, unsigned periodFrames) override {
        failIfAsked(failOpen);
        source_ = &source;
        periodFrames_ = periodFrames;
        open_ = true;
        ++opens;
    }
    double rate() const override { return rate_; }
    void start() override {
        failIfAsked(failStart);
        running_ = true;
    }
    void stop() override {
        failIfAsked(failStop);
        running_ = false;
    }
    void close() override {
        running_ = false;
        open_ = false;
        failIfAsked(failClose);
    }
    bool isOpen() const override { return open_; }
    const char* name() const override { return "manual"; }

    // One callback of the device at the engine's rate: the frames it would play.
    std::vector<int16_t> play(size_t frames) {
        std::vector<int16_t> out(frames);
        source_->pull(out.data(), frames);
        return out;
    }
    // The same into the caller's memory, allocating nothing.
    void play(int16_t* out, size_t frames) { source_->pull(out, frames); }
    void play(float* out, size_t frames) { source_->pull(out, frames); }
    // A MIDI event at a frame of the next callback, as a device with a MIDI port of its own hands
    // it over (a source that takes none ignores it).
    void midi(uint32_t frame, std::initializer_list<uint8_t> bytes) {
        const std::vector<uint8_t> b(bytes);
        midi(frame, b.data(), b.size());
    }
    // The same from the caller's memory, allocating nothing.
    void midi(uint32_t frame, const uint8_t* bytes, size_t n) {
        if (auto* live = dynamic_cast<LiveAudioSource*>(source_)) live->midiAt(frame, bytes, n);
    }
    // One callback of the device at its own rate.
    std::vector<float> playResampled(size_t frames) {
        std::vector<float> out(frames);
        source_->pull(out.data(), frames);
        return out;
    }

    bool running() const { return running_; }
    unsigned periodFrames() const override { return periodFrames_; }

    // A message here makes the next call of that operation throw it.
    std::string failOpen, failStart, failStop, failClose;
    int opens = 0;

private:
    static void failIfAsked(std::string& message) {
        if (message.empty()) return;
        const std::string m = message;
        message.clear();
        throw std::runtime_error(m);
    }

    double rate_;
    AudioSource* source_ = nullptr;
    unsigned periodFrames_ = 0;
    bool open_ = false;
    bool running_ = false;
};

}  // namespace korvane
