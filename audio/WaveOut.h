// The output stream MMWaveOut1: a ring of NumBuffers buffers of BufferSize bytes that the render
// callback fills on the stream's own service thread and a sound device plays. Start fills every
// buffer back to back, then each buffer the device has played goes to the next component of the
// chain (the recorder) and is refilled and queued again, so the sound lags by the whole ring.
//
// The device callback and the refill path never wait, lock, allocate or log: the ring is two
// counters (buffers queued, buffers played), and the device wakes the service thread through a
// semaphore once a batch of buffers (a quarter of the ring, at least one) has been played; the
// service thread then refills every free slot in order.
#pragma once

#include <semaphore.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/AudioDevice.h"
#include "audio/AudioSystem.h"
#include "audio/OutputStream.h"
#include "audio/Resampler.h"
#include "audio/StreamNotice.h"
#include "engine/Engine.h"

namespace korvane {

class DspMeter;
class StreamSink;

// What the stream plays: the engine's render loop, or a stand-in that benchmarks the stream alone.
class RenderCallback {
public:
    virtual ~RenderCallback() = default;
    virtual void MMWaveOut1BufferLoad(WaveHdr& lpWaveHdr, bool& MoreBuffers) = 0;
    virtual void setStreamRunning(bool running) = 0;
};

class WaveOut : public OutputStream, private AudioSource {
public:
    // The user is told this once when no sound device could be opened and the stream plays
    // silently through the clock.
    static constexpr const char* kSilentNotice = StreamNotice::kSilentText;
    // And this once per opening when the device stops asking for sound.
    static constexpr const char* kLostNotice =
        "The sound device stopped playing (has the sound server gone away?); press Play to try again";

    // fallback, if given, is opened when device cannot be (the null device). meter may be null.
    WaveOut(Engine& engine, std::unique_ptr<AudioDevice> device, std::unique_ptr<AudioDevice> fallback = nullptr,
            DspMeter* meter = nullptr);
    WaveOut(RenderCallback& render, std::unique_ptr<AudioDevice> device,
            std::unique_ptr<AudioDevice> fallback = nullptr, DspMeter* meter = nullptr);
    ~WaveOut() override;
    WaveOut(const WaveOut&) = delete;
    WaveOut& operator=(const WaveOut&) = delete;

    void Open() override;
    void Close() override;
    bool isOpen() const override { return open_; }
    void Start() override;
    void Stop() override;
    bool running() const override { return running_; }

    void setBufferSize(int32_t bytes) override;
    int32_t BufferSize() const override { return bufferSize_; }
    void setNumBuffers(int32_t n) override;
    int32_t NumBuffers() const override { return numBuffers_; }
    void setSink(StreamSink* sink) override { sink_ = sink; }
    uint64_t lateBuffers() const override { return late_.load(std::memory_order_relaxed); }
    uint64_t renderPosition() const override {
        return earlier_.load(std::memory_order_acquire) + filled_.load(std::memory_order_acquire);
    }
    // Stopped, every buffer rendered is done with: played or dropped.
    uint64_t playPosition() const override {
        return running_ ? earlier_.load(std::memory_order_acquire) + played_.load(std::memory_order_acquire)
                        : renderPosition();
    }
    std::string notice() override;
    void setAudioSystem(AudioSystem system) override;
    friend std::unique_ptr<OutputStream> makeOutputStream(Engine& engine, AudioSystem system, DspMeter* meter);

    // Buffers the render callback has filled since the last Start (prefill included).
    uint64_t buffersFilled() const { return filled_.load(std::memory_order_acquire); }
    // Buffers the device has played through since the last Start.
    uint64_t buffersPlayed() const { return played_.load(std::memory_order_acquire); }
    // The device playing now (the fallback after a failed open), or null while closed.
    const AudioDevice* device() const { return open_ ? active_ : nullptr; }
    // True once the device has stopped asking for sound while started.
    bool deviceLost() const override { return lost_.load(std::memory_order_acquire); }
    // How many played buffers wake the service thread to refill them: max(1, NumBuffers / 4).
    uint32_t refillBatch() const { return refillBatch_; }
    // How long the device may stay silent while started before it counts as gone.
    void setLostAfterMs(int ms) { lostAfterMs_ = ms; }
    // Since the last Start: the times the device has woken the service thread, and the rounds the
    // service thread has finished (woken or looking by itself). What did not happen can be told
    // by them without waiting some while and hoping the other thread has had its turn.
    uint64_t wakeUps() const { return wakeUps_.load(std::memory_order_acquire); }
    uint64_t serviceRounds() const { return rounds_.load(std::memory_order_acquire); }

private:
    class EngineRender final : public RenderCallback {
    public:
        explicit EngineRender(Engine& e) : engine_(e) {}
        void MMWaveOut1BufferLoad(WaveHdr& h, bool& more) override { engine_.MMWaveOut1BufferLoad(h, more); }
        void setStreamRunning(bool running) override { engine_.setStreamRunning(running); }

    private:
        Engine& engine_;
    };

    // AudioSource, on the device's thread.
    void pull(int16_t* out, size_t frames) override;
    void pull(float* out, size_t frames) override;
    template <typename Sample, typename Length, typename Copy>
    void pullFrames(Sample* out, size_t frames, Length length, Copy copy);

    void openDevice();
    void closeDevice();
    void serve();
    void fill(uint64_t buffer);
    void handOn(uint64_t buffer);
    void stopService();

    std::unique_ptr<EngineRender> engineRender_;
    RenderCallback& render_;
    std::unique_ptr<AudioDevice> device_;
    std::unique_ptr<AudioDevice> fallback_;
    // The sound system the devices were made for, when the stream made them (makeOutputStream).
    std::optional<AudioSystem> system_;
    AudioDevice* active_ = nullptr;
    DspMeter* meter_;
    StreamSink* sink_ = nullptr;

    int32_t bufferSize_ = kDefaultBufferSize;
    int32_t numBuffers_ = kDefaultNumBuffers;
    bool open_ = false;
    bool running_ = false;
    bool silentTold_ = false;
    int lostAfterMs_ = 2000;

    // The ring, sized at Open: the rendered bytes of every buffer and, when the device runs at
    // another rate, the same sound resampled to it.
    uint32_t ringBuffers_ = 0;
    uint32_t refillBatch_ = 1;
    uint32_t bufferBytes_ = 0;
    uint32_t resampledRoom_ = 0;
    std::vector<uint8_t> bytes_;
    std::vector<float> resampled_;
    std::vector<uint32_t> resampledFrames_;
    std::vector<float> scratch_;
    std::unique_ptr<Resampler> resampler_;

    // Counted from the Start: buffers queued (filled) and buffers the device has played through.
    std::atomic<uint64_t> queued_{0};
    std::atomic<uint64_t> played_{0};
    std::atomic<uint64_t> filled_{0};
    std::atomic<uint64_t> late_{0};
    // Buffers filled by the starts before the last one.
    std::atomic<uint64_t> earlier_{0};
    std::atomic<uint64_t> wakeUps_{0};
    std::atomic<uint64_t> rounds_{0};
    // The device thread's place inside the buffer it plays.
    uint64_t playing_ = 0;
    uint32_t offset_ = 0;

    std::thread service_;
    std::atomic<bool> quit_{false};
    std::atomic<bool> started_{false};
    std::atomic<bool> ended_{false};
    std::atomic<bool> lost_{false};
    StreamNotice notice_{kLostNotice};
    sem_t wake_;   // the device has played a buffer
    sem_t ready_;  // the prefill is done
};

// The stream the application plays through. Automatic tries JACK, PulseAudio and ALSA in turn and
// plays silently through the clock when none opens; Silent is always the clock; a named system
// raises its error when it cannot be opened.
std::unique_ptr<OutputStream> makeOutputStream(Engine& engine, AudioSystem system, DspMeter* meter = nullptr);

}  // namespace korvane
