#include "audio/Resampler.h"

#include "audio/PolyphaseResampler.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane {

Resampler::Resampler(double inRate, double outRate) : inRate_(inRate), outRate_(outRate) {
    const bool usable = std::isfinite(inRate) && std::isfinite(outRate) && inRate > 0 && outRate > 0 &&
                        outRate / inRate <= 256 && inRate / outRate <= 256;
    if (!usable) {
        throw std::invalid_argument("cannot resample from " + std::to_string(inRate) + " Hz to " +
                                    std::to_string(outRate) + " Hz");
    }
    create();
}

Resampler::~Resampler() { soxr_delete(soxr_); }

void Resampler::create() {
    if (PolyphaseResampler::serves(inRate_, outRate_)) {
        polyphase_ = std::make_unique<PolyphaseResampler>(inRate_, outRate_);
        return;
    }
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    // One thread: the converter runs on the caller's (audio) thread, never on a pool.
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    soxr_t s = soxr_create(inRate_, outRate_, 1, &error, &io, &quality, &runtime);
    if (s == nullptr || error != nullptr) {
        soxr_delete(s);
        throw std::invalid_argument(std::string("cannot resample: ") + soxr_strerror(error));
    }
    soxr_ = s;
}

size_t Resampler::maxOutput(size_t inFrames) const {
    if (polyphase_) return polyphase_->maxOutput(inFrames);
    // soxr may hand out a few frames more than the plain ratio when it releases what it held.
    return static_cast<size_t>(std::ceil(static_cast<double>(inFrames) * outRate_ / inRate_)) + 16;
}

size_t Resampler::process(const float* in, size_t inFrames, float* out, size_t outCapacity, size_t* inTaken) {
    if (polyphase_) return polyphase_->process(in, inFrames, out, outCapacity, inTaken);
    size_t produced = 0;
    size_t taken = 0;
    // soxr takes only as much input as the room it is given can hold; what it declines is
    // offered again while there is room.
    for (int round = 0; round < 8; ++round) {
        size_t idone = 0;
        size_t odone = 0;
        if (soxr_process(soxr_, in + taken, inFrames - taken, &idone, out + produced, outCapacity - produced,
                         &odone) != nullptr)
            break;
        taken += idone;
        produced += odone;
        if (taken == inFrames || produced == outCapacity) break;
    }
    if (inTaken != nullptr) *inTaken = taken;
    return produced;
}

void Resampler::prime(size_t pieceFrames) {
    // The polyphase converter starts with silence in its history and never grows.
    if (polyphase_) return;
    pieceFrames = std::max<size_t>(pieceFrames, 1);
    const std::vector<float> silence(pieceFrames, 0.0f);
    std::vector<float> dropped(maxOutput(pieceFrames));
    // soxr grows its buffers over its first few dozen pieces; a converter that has given nothing
    // after a few seconds of input never will.
    size_t afterOutput = 0;
    for (double fed = 0; fed < 4 * inRate_ && afterOutput < 32; fed += static_cast<double>(pieceFrames)) {
        const size_t got = process(silence.data(), pieceFrames, dropped.data(), dropped.size());
        if (got > 0 || afterOutput > 0) ++afterOutput;
    }
}

double Resampler::latencyFrames() const { return polyphase_ ? polyphase_->latencyFrames() : soxr_delay(soxr_); }

void Resampler::reset() {
    if (polyphase_) {
        polyphase_->reset();
        return;
    }
    soxr_t old = soxr_;
    soxr_ = nullptr;
    try {
        create();
    } catch (...) {
        soxr_ = old;
        soxr_clear(soxr_);
        return;
    }
    soxr_delete(old);
}

}  // namespace korvane
