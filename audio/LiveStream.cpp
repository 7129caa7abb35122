/*
 * Plays the engine on a sound device and carries on when the device changes or is lost. Open picks
 * and starts a device; Start and Stop let the step clock run or hold it, through a numbered
 * request. On the device's thread MIDI is collected first; then each pull runs beginPeriod, which
 * takes over requests and sorts events, render, which cuts the sound at each event, and endPeriod.
 * The threads share atomics, the arrival queue and the sink handshake. notice has to be called
 * regularly: it finds a loss and tries to reconnect.
 */
#include "audio/LiveStream.h"

#include <time.h>

#include <bit>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "audio/ArrivalFrame.h"
#include "audio/JackLiveDevice.h"
#include "audio/NullAudioDevice.h"
#include "audio/Resampler.h"
#include "audio/RtAudioDevice.h"
#include "audio/StreamSink.h"
#include "engine/Engine.h"
#include "midi/MidiHandler.h"
#include "midi/MidiInbox.h"
#include "audio/DspMeter.h"

namespace korvane {

static_assert(std::endian::native == std::endian::little, "the recorder takes the rendered samples as they lie");

namespace {

// The resampler is fed pieces of one size; the largest pull served in one go.
constexpr size_t kPiece = 64;
constexpr size_t kMaxPull = 4096;
// How often a lost device is looked for again.
constexpr int64_t kRetryNs = 1'000'000'000;

int64_t monotonicNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

LiveStream::LiveStream(Engine& engine, AudioSystem system, DspMeter* meter)
    : engine_(engine), meter_(meter), system_(system) {}

LiveStream::LiveStream(Engine& engine, std::unique_ptr<AudioDevice> device, DspMeter* meter)
    : engine_(engine), meter_(meter), given_(std::move(device)), fixedDevice_(true) {}

LiveStream::~LiveStream() { shutdown(); }

std::vector<std::unique_ptr<AudioDevice>> LiveStream::candidates() const {
    std::vector<std::unique_ptr<AudioDevice>> list;
    const bool any = system_ == AudioSystem::Automatic;
    if (any || system_ == AudioSystem::Jack) list.push_back(std::make_unique<JackLiveDevice>());
    if (any || system_ == AudioSystem::PulseAudio) list.push_back(std::make_unique<RtAudioDevice>(AudioSystem::PulseAudio));
    if (any || system_ == AudioSystem::Alsa) list.push_back(std::make_unique<RtAudioDevice>(AudioSystem::Alsa));
    if (system_ == AudioSystem::Silent) list.push_back(std::make_unique<NullAudioDevice>());
    return list;
}

void LiveStream::openDevice(bool fallBackToSilence) {
    std::string errors;
    if (given_) {
        given_->open(*this, kPeriodFrames);
        active_ = std::move(given_);
    } else {
        for (std::unique_ptr<AudioDevice>& d : candidates()) {
            try {
                d->open(*this, kPeriodFrames);
                active_ = std::move(d);
                break;
            } catch (const std::exception& e) {
                errors += std::string(errors.empty() ? "" : "; ") + d->name() + ": " + e.what();
            }
        }
    }
    if (!active_) {
        // Silence stands in only for Automatic, and only when the caller allows it. reconnect does
        // not: a silent device would count as success and end the search for a real one.
        if (!fallBackToSilence || system_ != AudioSystem::Automatic)
            throw std::runtime_error("WaveOutOpen: " + errors);
        active_ = std::make_unique<NullAudioDevice>();
        active_->open(*this, kPeriodFrames);
        if (!silentTold_) {
            silentTold_ = true;
            notice_.raise(StreamNotice::kSilent);
        }
    }
    const double rate = active_->rate();
    rate_ = rate;
    resampler_.reset();
    // The resampler exists only when the rates differ, so the float pull may be called only then;
    // a device at the engine's rate has to use the 16-bit pull.
    if (rate != kEngineRate) {
        resampler_ = std::make_unique<Resampler>(kEngineRate, rate);
        resampler_->prime(kPiece);
        // A piece is rendered only while fewer than kMaxPull frames are waiting, so the room past
        // kMaxPull takes what that piece yields.
        fifo_.assign(kMaxPull + 4 * resampler_->maxOutput(kPiece), 0.0f);
        floats_.assign(kPiece, 0.0f);
        fifoFill_ = 0;
    }
    scratch_.assign(kMaxPull, 0);
}

void LiveStream::startDevice() {
    if (!started_) {
        // At start-up the voice stands as after a key-up, and the sequencer is stopped.
        started_ = true;
        engine_.ReleaseNote();
        engine_.holdStepClock(true);
    }
    lastPeriodNs_ = monotonicNs();
    // From here the render thread owns the voice: the windows' notes go through its queue.
    engine_.setStreamRunning(true);
    if (meter_ != nullptr) meter_->start();
    active_->start();
    lastPeriods_ = periods_.load();
    lastProgressNs_ = monotonicNs();
    lostTold_ = false;
}

// Lets go of the device and leaves active_ empty. Its late cycles are added to lateBefore_ first,
// so lateBuffers goes on counting across devices: 3 from the old one and 2 from the new make 5.
void LiveStream::dropDevice() {
    if (!active_) return;
    lateBefore_ += active_->lateCycles();
    std::unique_ptr<AudioDevice> device = std::move(active_);
    try {
        if (lostTold_ || device->lost()) device->forget();
        else device->close();
    } catch (const std::exception&) {
        // Going anyway: nothing to tell.
    }
    // A test's device is opened again at the next connection.
    if (fixedDevice_) given_ = std::move(device);
}

// The device and the sink are opened separately: Close shuts the sink and leaves the device
// playing, so an Open after it finds active_ set and only has the sink to tell.
void LiveStream::Open() {
    if (!active_) {
        openDevice(true);
        try {
            startDevice();
        } catch (const std::exception& e) {
            dropDevice();
            throw std::runtime_error(std::string("WaveOutOpen: ") + e.what());
        }
    }
    if (sinkOpen_) return;
    if (sink_ != nullptr) sink_->streamOpened();
    sinkOpen_ = true;
    sinkOn_.store(true);
}

void LiveStream::Close() {
    Stop();
    if (!sinkOpen_) return;
    // The order matters with render, which sets inSink_ before it reads sinkOn_. Either the
    // callback sees false here and leaves the sink alone, or this thread sees inSink_ and waits.
    // These accesses have to stay sequentially consistent for that.
    sinkOn_.store(false);
    // The callback may be handing a period over: the sink is let go of once it is done.
    while (inSink_.load()) std::this_thread::yield();
    sinkOpen_ = false;
    if (sink_ != nullptr) sink_->streamClosed();
}

void LiveStream::Start() {
    // A lost device is tried again at once. When that fails active_ is empty and Open looks once
    // more, this time with silence allowed.
    if (lostTold_) reconnect();
    Open();
    if (running_) return;
    // Bit 0 says run, and the bits above count requests, so each request differs from the one
    // before: from 0 a Start gives 3, a Stop then 4, the next Start 7.
    seqRequest_.store(((seqRequest_.load() >> 1) + 1) << 1 | 1u, std::memory_order_release);
    running_ = true;
}

void LiveStream::Stop() {
    if (!running_) return;
    const uint32_t request = ((seqRequest_.load() >> 1) + 1) << 1;
    seqRequest_.store(request, std::memory_order_release);
    running_ = false;
    // The callback takes the request at its next period; one that no longer comes (a lost
    // server) leaves the clock to this thread.
    const int64_t deadline = monotonicNs() + 500'000'000;
    while (seqApplied_.load(std::memory_order_acquire) != request) {
        if (!active_ || lostTold_ || monotonicNs() > deadline) {
            engine_.holdStepClock(true);
            seqApplied_.store(request, std::memory_order_release);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

uint64_t LiveStream::lateBuffers() const { return lateBefore_ + (active_ ? active_->lateCycles() : 0); }

JackLiveDevice* LiveStream::jack() const { return dynamic_cast<JackLiveDevice*>(active_.get()); }

void LiveStream::setAudioSystem(AudioSystem system) {
    if (fixedDevice_ || system == system_) return;
    if (active_ && dynamic_cast<NullAudioDevice*>(active_.get()) == nullptr && system_ == AudioSystem::Automatic &&
        system != AudioSystem::Silent) {
        // Automatic found a device of that system or another: only a different one is opened.
        const std::string playing = active_->name();
        const char* wanted = system == AudioSystem::Jack ? "JACK" : system == AudioSystem::PulseAudio ? "PulseAudio" : "ALSA";
        if (playing == wanted) {
            system_ = system;
            return;
        }
    }
    system_ = system;
    if (!active_) return;
    const bool wasRunning = running_;
    // Stopped first, while the old device can still apply the request. If the chosen system does
    // not open, the exception leaves the stream stopped and without a device.
    if (wasRunning) Stop();
    dropDevice();
    openDevice(true);
    startDevice();
    if (wasRunning) Start();
}

// Returns true also when nothing was lost. After a failure lostTold_ stays set and active_ empty,
// which keeps notice trying once a second.
bool LiveStream::reconnect() {
    if (!lostTold_) return true;
    lastTryNs_ = monotonicNs();
    dropDevice();
    try {
        openDevice(false);
        startDevice();
    } catch (const std::exception&) {
        dropDevice();
        return false;
    }
    return true;
}

std::string LiveStream::notice() {
    const int64_t now = monotonicNs();
    if (active_ && !lostTold_) {
        const uint64_t p = periods_.load();
        if (p != lastPeriods_) {
            lastPeriods_ = p;
            lastProgressNs_ = now;
        }
        // A device counts as lost when it says so, or when no period has ended for lostAfterMs_:
        // with 2000, say, two seconds without a finished period are enough.
        if (active_->lost() || now - lastProgressNs_ >= int64_t{lostAfterMs_} * 1'000'000) {
            lostTold_ = true;
            lastTryNs_ = now;
            notice_.raise(StreamNotice::kLost);
        }
    } else if (lostTold_ && now - lastTryNs_ >= kRetryNs) {
        reconnect();
    }
    return notice_.take();
}

void LiveStream::arrive(const uint8_t* bytes, size_t n) {
    if (n == 0 || n > 3) return;
    Arrival a{monotonicNs(), static_cast<uint8_t>(n), {}};
    std::copy_n(bytes, n, a.bytes);
    if (!arrivals_.push(a)) dropped_.fetch_add(1, std::memory_order_relaxed);
}

// The version is odd while the values are being written, for example 4, 5, 6. beginPeriod takes a
// set only when the version is even and the same before and after reading, and otherwise tries
// again at the next period. The version is raised by a separate load and store, so one thread
// alone may call this.
void LiveStream::setPlayingOptions(const PlayingOptions& o) {
    const uint32_t v = optionsVersion_.load(std::memory_order_relaxed);
    optionsVersion_.store(v + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    const int32_t values[4] = {o.channel, o.bendRange, o.velocityVolume, o.velocityFilter};
    for (size_t i = 0; i < 4; ++i) options_[i].store(values[i], std::memory_order_relaxed);
    optionsVersion_.store(v + 2, std::memory_order_release);
}

void LiveStream::shutdown() {
    Close();
    if (!active_) return;
    std::unique_ptr<AudioDevice> device = std::move(active_);
    try {
        if (lostTold_ || device->lost()) device->forget();
        else device->close();
    } catch (const std::exception&) {
        // The program ends: nobody is left to tell.
    }
    engine_.setStreamRunning(false);
    if (meter_ != nullptr) meter_->stop();
}

// ---- the device's thread ----

void LiveStream::midiAt(uint32_t frame, const uint8_t* bytes, size_t n) {
    if (!midiEnabled_.load(std::memory_order_relaxed)) return;
    if (eventCount_ == kMaxEvents) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    Event& e = events_[eventCount_++];
    e.frame = frame;
    e.size = static_cast<uint8_t>(std::min<size_t>(n, 3));
    std::copy_n(bytes, e.size, e.bytes);
    // The windows see system-exclusive messages by their length.
    if (MidiInbox* w = windows_.load(std::memory_order_acquire); n > 3 && w != nullptr)
        w->push(0, MidiEvent::fromBytes(bytes, n, 0));
}

void LiveStream::beginPeriod(size_t frames, double rate) {
    if (meter_ != nullptr) meter_->begin();
    // The windows' notes and changes first, then the period's MIDI in frame order.
    engine_.applyPending();
    const uint32_t request = seqRequest_.load(std::memory_order_acquire);
    if (request != seqApplied_.load(std::memory_order_relaxed)) {
        engine_.holdStepClock((request & 1u) == 0);
        seqApplied_.store(request, std::memory_order_release);
    }
    // New playing choices, when a whole set of them is there.
    MidiHandler* const voice = voiceMidi_.load(std::memory_order_acquire);
    if (const uint32_t v = optionsVersion_.load(std::memory_order_acquire);
        voice != nullptr && v != optionsTaken_ && (v & 1u) == 0) {
        int32_t values[4];
        for (size_t i = 0; i < 4; ++i) values[i] = options_[i].load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (optionsVersion_.load(std::memory_order_relaxed) == v) {
            optionsTaken_ = v;
            PlayingOptions o;
            o.channel = values[0];
            o.bendRange = values[1];
            o.velocityVolume = values[2];
            o.velocityFilter = values[3];
            voice->setOptions(o);
        }
    }
    // Messages stamped on arrival during the period before: as far into this one.
    const auto since = static_cast<int64_t>(static_cast<double>(framesAgo_) * 1e9 / rate);
    framesAgo_ = 0;
    // The clock read now is moved back to the period's start: 441 frames at 44100 Hz are
    // 10,000,000 ns.
    const int64_t began = monotonicNs() - since;
    // held_ keeps a message popped too early: it stays with holding_ set and is looked at first in
    // the next period, ahead of the queue. With MIDI off the queue is emptied unheard.
    while (holding_ || arrivals_.pop(held_)) {
        holding_ = true;
        if (!midiEnabled_.load(std::memory_order_relaxed)) {
            holding_ = false;
            continue;
        }
        const int64_t at = arrivalFrame(held_.ns, lastPeriodNs_, began, rate, static_cast<uint32_t>(frames));
        if (at < 0) break;  // the rest came in this period too
        holding_ = false;
        if (eventCount_ == kMaxEvents) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        const auto frame = static_cast<uint32_t>(at);
        // In frame order among the device's own events.
        size_t k = eventCount_++;
        // Only strictly later events move up, so at the same frame the earlier entry stays first:
        // 20 put into 10, 20, 40 goes behind the old 20. This needs the device's own events to
        // come in frame order.
        while (k > 0 && events_[k - 1].frame > frame) {
            events_[k] = events_[k - 1];
            --k;
        }
        events_[k] = {frame, held_.size, {held_.bytes[0], held_.bytes[1], held_.bytes[2]}};
    }
    // The next period's arrivals are measured from this start. Below, at 48000 Hz, frame 480
    // becomes sample 441.
    lastPeriodNs_ = began;
    // The events' frames in engine samples.
    if (rate != kEngineRate)
        for (size_t i = 0; i < eventCount_; ++i)
            events_[i].frame = static_cast<uint32_t>(uint64_t{events_[i].frame} * 44100 / static_cast<uint64_t>(rate));
    nextEvent_ = 0;
}

void LiveStream::apply(const Event& e) {
    // System messages, from 0xF0 up, go to the windows only. Data bytes a message lacks reach the
    // voice as 0.
    MidiHandler* voice = voiceMidi_.load(std::memory_order_acquire);
    if (voice != nullptr && e.bytes[0] < 0xF0)
        voice->playEvent(e.bytes[0], e.size > 1 ? e.bytes[1] : 0, e.size > 2 ? e.bytes[2] : 0);
    if (MidiInbox* w = windows_.load(std::memory_order_acquire)) w->push(0, MidiEvent::fromBytes(e.bytes, e.size, 0));
}

// at is where out begins in the period, in engine samples like the events' frames. With at 64, n
// 64 and an event at 100, 36 samples are rendered, the event is applied, and the other 28 follow.
void LiveStream::render(int16_t* out, size_t n, uint32_t at) {
    size_t done = 0;
    while (done < n) {
        size_t to = n;
        while (nextEvent_ < eventCount_ && events_[nextEvent_].frame <= at + done) apply(events_[nextEvent_++]);
        if (nextEvent_ < eventCount_) to = std::min<size_t>(n, events_[nextEvent_].frame - at);
        engine_.render(out + done, static_cast<int>(to - done));
        done = to;
    }
    inSink_.store(true);
    if (sinkOn_.load() && sink_ != nullptr)
        sink_->bufferPlayed(reinterpret_cast<const uint8_t*>(out), static_cast<uint32_t>(2 * n));
    inSink_.store(false);
}

void LiveStream::endPeriod() {
    // Events past the period's end (a device's frame rounding) still play, at its end.
    while (nextEvent_ < eventCount_) apply(events_[nextEvent_++]);
    eventCount_ = 0;
    periods_.fetch_add(1, std::memory_order_release);
    if (meter_ != nullptr) meter_->end();
}

void LiveStream::pull(int16_t* out, size_t frames) {
    beginPeriod(frames, kEngineRate);
    for (size_t done = 0; done < frames;) {
        const size_t n = std::min(frames - done, kMaxPull);
        render(out + done, n, static_cast<uint32_t>(done));
        done += n;
    }
    endPeriod();
}

void LiveStream::pull(float* out, size_t frames) {
    beginPeriod(frames, rate_);
    // Counts engine samples rendered in this period, not frames delivered: a period served wholly
    // from the leftover renders nothing, and its events play in endPeriod.
    uint32_t at = 0;
    for (size_t done = 0; done < frames;) {
        const size_t want = std::min(frames - done, kMaxPull);
        // Whole pieces into the converter until it has the frames asked for.
        while (fifoFill_ < want) {
            render(scratch_.data(), kPiece, at);
            at += kPiece;
            for (size_t i = 0; i < kPiece; ++i) floats_[i] = static_cast<float>(scratch_[i]) / 32768.0f;
            fifoFill_ += resampler_->process(floats_.data(), kPiece, fifo_.data() + fifoFill_, fifo_.size() - fifoFill_);
        }
        std::copy_n(fifo_.begin(), want, out + done);
        // What is left over moves to the front and is played first next time: of 70 frames waiting
        // with 64 wanted, 6 stay.
        std::copy(fifo_.begin() + static_cast<ptrdiff_t>(want), fifo_.begin() + static_cast<ptrdiff_t>(fifoFill_),
                  fifo_.begin());
        fifoFill_ -= want;
        done += want;
    }
    endPeriod();
}

}  // namespace korvane
