// A streaming sample-rate converter for one channel of float samples. Used where a sound server
// runs at another rate than the engine's 44100 Hz, so the sound plays at its own pitch. The
// usual rates (48000, 96000, 32000, 22050 Hz...) go through our own polyphase converter, which
// costs a fraction of a general one; any other pair through libsoxr at high quality.
// Everything is allocated when it is made: process() never allocates, locks or waits, so it
// may run on an audio thread.
#pragma once

#include <cstddef>
#include <memory>

struct soxr;

namespace korvane {

class PolyphaseResampler;

class Resampler {
public:
    // Throws std::invalid_argument for rates it cannot serve (not finite, not positive, or a
    // ratio beyond 256 either way).
    Resampler(double inRate, double outRate);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    double inRate() const { return inRate_; }
    double outRate() const { return outRate_; }

    // The most frames one process() call of inFrames can produce: give out at least this room.
    size_t maxOutput(size_t inFrames) const;

    // Takes in and writes the frames that are ready to out, returning their number. With room
    // for maxOutput(inFrames) it takes all of in (what does not fit is held for later calls);
    // with less it may take only part, and inTaken (if given) says how much.
    size_t process(const float* in, size_t inFrames, float* out, size_t outCapacity, size_t* inTaken = nullptr);

    // Feeds silence in pieces of the size the caller will use, until the converter gives output
    // and its inner buffers have grown to their working size, and drops that output: the next
    // input then gives output at once, the delay it holds is silence, and process() with pieces
    // up to pieceFrames allocates nothing more. It allocates itself: not for the audio thread.
    // (The polyphase converter is in that state from the start: for it this does nothing.)
    void prime(size_t pieceFrames);

    // The delay it adds, in output frames: how far the output lags the input it has taken.
    double latencyFrames() const;

    // Forgets the signal so far (starts a fresh one). Not for the audio thread: it rebuilds
    // libsoxr's converter (the polyphase one only clears its history).
    void reset();

private:
    void create();

    double inRate_;
    double outRate_;
    // One of the two.
    std::unique_ptr<PolyphaseResampler> polyphase_;
    soxr* soxr_ = nullptr;
};

}  // namespace korvane
