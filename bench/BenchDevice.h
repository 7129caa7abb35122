// A sound device for the benchmarks: its callback is made by the benchmark, one period at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/AudioDevice.h"

namespace korvane {

class BenchDevice final : public AudioDevice {
public:
    explicit BenchDevice(double rate) : rate_(rate) {}
    void open(AudioSource& s, unsigned) override { source_ = &s; }
    double rate() const override { return rate_; }
    void start() override {}
    void stop() override {}
    void close() override { source_ = nullptr; }
    bool isOpen() const override { return source_ != nullptr; }
    const char* name() const override { return "bench"; }
    // The last period's samples, at the engine's rate.
    const std::vector<int16_t>& samples() const { return pcm_; }
    void callback(size_t frames) {
        if (rate_ == kEngineRate) source_->pull(pcm_.data(), frames);
        else source_->pull(floats_.data(), frames);
    }

private:
    double rate_;
    AudioSource* source_ = nullptr;
    std::vector<int16_t> pcm_ = std::vector<int16_t>(4096);
    std::vector<float> floats_ = std::vector<float>(4096);
};

}  // namespace korvane
