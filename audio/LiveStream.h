// The output stream of Live mode: the engine renders in the sound device's own callback, exactly
// the frames the device asks for, with each MIDI event applied at its frame. The device runs from
// the first Open to the end of the program; Start and Stop only start and stop the sequencer
// (the step clock), and Close and Open only detach and attach the next component of the chain
// (the recorder), so the device's connections survive them all.
//
// The callback never waits, locks, allocates or logs. What the user-interface thread asks of it
// reaches it through atomics and the engine's command queue, applied at the next callback.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioDevice.h"
#include "audio/AudioSystem.h"
#include "audio/OutputStream.h"
#include "audio/StreamNotice.h"
#include "engine/SpscQueue.h"
#include "midi/PlayingOptions.h"

namespace korvane {

class DspMeter;
class Engine;
class JackLiveDevice;
class MidiHandler;
class MidiInbox;
class Resampler;
class StreamSink;

class LiveStream : public OutputStream, private LiveAudioSource {
public:
    static constexpr const char* kSilentNotice = StreamNotice::kSilentText;
    static constexpr const char* kLostNotice =
        "The sound server went away; Korvane connects again as soon as it is back (or press Play)";
    // The device buffer asked of sound systems whose period Korvane chooses (PulseAudio, ALSA).
    static constexpr unsigned kPeriodFrames = 256;
    // The most MIDI events one period applies; more in one period are dropped (and counted).
    static constexpr size_t kMaxEvents = 512;

    // The devices a sound system offers, made afresh at every connection: Automatic tries JACK,
    // PulseAudio and ALSA and then plays silently through the clock.
    LiveStream(Engine& engine, AudioSystem system, DspMeter* meter = nullptr);
    // One given device (a test's), opened again after it was lost.
    LiveStream(Engine& engine, std::unique_ptr<AudioDevice> device, DspMeter* meter = nullptr);
    ~LiveStream() override;
    LiveStream(const LiveStream&) = delete;
    LiveStream& operator=(const LiveStream&) = delete;

    // The audio-thread MIDI handler that plays the voice, and the inbox the windows see every
    // message in. Any time: the callback takes them from its next period.
    void attachMidi(MidiHandler* voice, MidiInbox* windows) {
        windows_.store(windows, std::memory_order_release);
        voiceMidi_.store(voice, std::memory_order_release);
    }
    // While disabled ("Disable midi input") the callback lets MIDI pass unheard.
    void setMidiEnabled(bool on) { midiEnabled_.store(on, std::memory_order_relaxed); }

    // ---- OutputStream ----
    // Starts the device at the first call (the voice released first: nothing sounds before a
    // note or Play) and attaches the sink. Throws "WaveOutOpen: ..." when a named sound system
    // cannot be opened.
    void Open() override;
    // Stops the sequencer and detaches the sink; the device plays on.
    void Close() override;
    bool isOpen() const override { return sinkOpen_; }
    // The sequencer's clock runs from the next callback.
    void Start() override;
    // Returns once the callback holds the clock.
    void Stop() override;
    bool running() const override { return running_; }
    // Kept for Classic; Live renders what the device asks for.
    void setBufferSize(int32_t bytes) override { bufferSize_ = bytes; }
    int32_t BufferSize() const override { return bufferSize_; }
    void setNumBuffers(int32_t n) override {
        if (n > 1) numBuffers_ = std::min(n, int32_t{500});
    }
    int32_t NumBuffers() const override { return numBuffers_; }
    void setSink(StreamSink* sink) override { sink_ = sink; }
    uint64_t lateBuffers() const override;
    // Also watches the device: a lost server is told once, and reconnected when it is back.
    std::string notice() override;
    // A new system opens a new device at once when one is playing.
    void setAudioSystem(AudioSystem system) override;
    uint64_t renderPosition() const override { return periods_.load(std::memory_order_acquire); }
    bool live() const override { return true; }

    // ---- for the windows and tests ----
    const AudioDevice* device() const { return active_.get(); }
    // The JACK device when that is what plays (for its MIDI port), else null.
    JackLiveDevice* jack() const;
    bool deviceLost() const override { return lostTold_; }
    // Callbacks served since the first Open.
    uint64_t periods() const { return periods_.load(std::memory_order_acquire); }
    uint64_t droppedEvents() const { return dropped_.load(std::memory_order_relaxed); }
    // How long the device may stay silent before it counts as gone.
    void setLostAfterMs(int ms) { lostAfterMs_ = ms; }
    // Tries to connect again now, when the device is lost; true when it plays again.
    bool reconnect();

    // A MIDI message from a thread of its own (an ALSA sequencer port), stamped on arrival and
    // applied by the next callback at the frame its arrival time gives. One producer thread.
    void arrive(const uint8_t* bytes, size_t n);

    // The playing choices (channel, bend, velocity) of the callback's MIDI handler, taken by its
    // next period. The user-interface thread; never waits.
    void setPlayingOptions(const PlayingOptions& options);

    // Closes the device (the program's end); the engine is then the caller's again.
    void shutdown();

private:
    struct Event {
        uint32_t frame;
        uint8_t size;
        uint8_t bytes[3];
    };
    struct Arrival {
        int64_t ns;
        uint8_t size;
        uint8_t bytes[3];
    };

    // LiveAudioSource, on the device's thread.
    void midiAt(uint32_t frame, const uint8_t* bytes, size_t n) override;
    void periodBegan(uint32_t framesAgo) override { framesAgo_ = framesAgo; }
    void pull(int16_t* out, size_t frames) override;
    void pull(float* out, size_t frames) override;
    void beginPeriod(size_t frames, double rate);
    // Renders n samples from the period's engine frame `at`, cutting at the events due in them.
    void render(int16_t* out, size_t n, uint32_t at);
    void apply(const Event& e);
    void endPeriod();

    std::vector<std::unique_ptr<AudioDevice>> candidates() const;
    void openDevice(bool fallBackToSilence);
    void startDevice();
    void dropDevice();

    Engine& engine_;
    DspMeter* meter_;
    StreamSink* sink_ = nullptr;
    std::atomic<MidiHandler*> voiceMidi_{nullptr};
    std::atomic<MidiInbox*> windows_{nullptr};
    std::atomic<bool> midiEnabled_{true};
    AudioSystem system_ = AudioSystem::Automatic;
    std::unique_ptr<AudioDevice> given_;  // a test's device, kept while it does not play
    bool fixedDevice_ = false;
    double rate_ = kEngineRate;  // the playing device's, set before it starts
    std::unique_ptr<AudioDevice> active_;
    std::unique_ptr<Resampler> resampler_;

    int32_t bufferSize_ = kDefaultBufferSize;
    int32_t numBuffers_ = kDefaultNumBuffers;
    bool sinkOpen_ = false;
    bool running_ = false;
    bool started_ = false;  // the device was started once: the voice was released then
    bool silentTold_ = false;
    bool lostTold_ = false;
    int lostAfterMs_ = 2000;
    int64_t lastProgressNs_ = 0;
    uint64_t lastPeriods_ = 0;
    int64_t lastTryNs_ = 0;
    uint64_t lateBefore_ = 0;  // late cycles of devices lost since

    // The user-interface thread's requests and the callback's answer: the sequencer's clock
    // runs when the request's low bit is set; the callback stores the request it applied.
    std::atomic<uint32_t> seqRequest_{0};
    std::atomic<uint32_t> seqApplied_{0};
    std::atomic<bool> sinkOn_{false};
    std::atomic<bool> inSink_{false};
    std::atomic<uint64_t> periods_{0};
    std::atomic<uint64_t> dropped_{0};
    StreamNotice notice_{kLostNotice};
    // The playing choices as a sequence lock: odd while the user-interface thread writes them.
    std::atomic<uint32_t> optionsVersion_{0};
    std::atomic<int32_t> options_[4] = {};
    uint32_t optionsTaken_ = 0;  // the callback's

    // The callback's own.
    Event events_[kMaxEvents];
    size_t eventCount_ = 0;
    size_t nextEvent_ = 0;
    int64_t lastPeriodNs_ = 0;  // when the period before began
    uint32_t framesAgo_ = 0;     // the device's word on when this one began
    Arrival held_{};             // an arrival of this period, waiting for the next
    bool holding_ = false;
    uint32_t engineFrames_ = 0;  // the period's length in engine samples
    std::vector<int16_t> scratch_;
    std::vector<float> floats_;
    std::vector<float> fifo_;
    size_t fifoFill_ = 0;
    SpscQueue<Arrival, 1024> arrivals_;
};

}  // namespace korvane
