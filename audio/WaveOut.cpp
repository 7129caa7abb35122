/*
 * Plays 16-bit sound through an audio device from a ring of buffers shared by two threads.
 * serve(), on the service thread, has the render callback fill the slots, and pull(), on the
 * device's thread, copies them out; queued_ and played_ say which slots belong to whom, and wake_
 * asks for refills. Buffers are numbered on without wrapping, and the number modulo ringBuffers_
 * is the slot. A played buffer goes to the sink before its slot is filled again. Open() connects
 * the device and sizes the ring, Start() fills it before the device runs, and Stop() quiets the
 * device before joining the service thread.
 */
#include "audio/WaveOut.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <stdexcept>

#include "audio/AutomaticDevice.h"
#include "audio/DspMeter.h"
#include "audio/JackDevice.h"
#include "audio/NullAudioDevice.h"
#include "audio/PcmConvert.h"
#include "audio/RtAudioDevice.h"
#include "audio/StreamSink.h"

namespace korvane {

static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
                  std::atomic<int>::is_always_lock_free,
              "the device callback and the refill path must never wait on the ring");

namespace {

// How often the idle service thread looks whether the device still plays.
constexpr long kWatchNs = 100'000'000;

int64_t monotonicNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::runtime_error deviceError(const char* operation, const std::exception& e) {
    return std::runtime_error(std::string(operation) + " " + e.what());
}

}  // namespace

WaveOut::WaveOut(Engine& engine, std::unique_ptr<AudioDevice> device, std::unique_ptr<AudioDevice> fallback,
                 DspMeter* meter)
    : engineRender_(std::make_unique<EngineRender>(engine)),
      render_(*engineRender_),
      device_(std::move(device)),
      fallback_(std::move(fallback)),
      meter_(meter) {
    sem_init(&wake_, 0, 0);
    sem_init(&ready_, 0, 0);
}

WaveOut::WaveOut(RenderCallback& render, std::unique_ptr<AudioDevice> device, std::unique_ptr<AudioDevice> fallback,
                 DspMeter* meter)
    : render_(render), device_(std::move(device)), fallback_(std::move(fallback)), meter_(meter) {
    sem_init(&wake_, 0, 0);
    sem_init(&ready_, 0, 0);
}

WaveOut::~WaveOut() {
    try {
        Close();
    } catch (const std::exception&) {
        // Closing at exit: nobody is left to tell.
    }
    sem_destroy(&wake_);
    sem_destroy(&ready_);
}

void WaveOut::setBufferSize(int32_t bytes) {
    // Whole samples only: half a sample would shift every later one in the recording.
    const int32_t size = std::max(bytes, int32_t{32}) & ~int32_t{1};
    // The rounded size is compared: with 4096 in use, 4097 becomes 4096 and passes, while 10
    // becomes 32 and throws.
    if (open_ && size != bufferSize_) throw std::runtime_error("The buffer size cannot change while the output is open");
    bufferSize_ = size;
}

void WaveOut::setNumBuffers(int32_t n) {
    if (n <= 1) return;
    const int32_t count = std::min(n, int32_t{500});
    if (open_ && count != numBuffers_)
        throw std::runtime_error("The number of buffers cannot change while the output is open");
    numBuffers_ = count;
}

std::string WaveOut::notice() { return notice_.take(); }

void WaveOut::Open() {
    if (open_) return;
    late_.store(0);
    openDevice();
    // The sink comes after the device, so a device that cannot open leaves no new recording
    // behind. If the sink throws, the device is closed again and open_ stays false.
    if (sink_ != nullptr) {
        try {
            sink_->streamOpened();
        } catch (...) {
            try {
                closeDevice();
            } catch (const std::exception&) {
                // The sink's error is the one to report.
            }
            throw;
        }
    }
    open_ = true;
}

void WaveOut::openDevice() {
    const unsigned samples = static_cast<unsigned>(bufferSize_ / 2);
    active_ = nullptr;
    try {
        device_->open(*this, samples);
        active_ = device_.get();
    } catch (const std::exception& e) {
        if (!fallback_) throw deviceError("WaveOutOpen:", e);
        try {
            fallback_->open(*this, samples);
        } catch (const std::exception& e2) {
            throw deviceError("WaveOutOpen:", e2);
        }
        active_ = fallback_.get();
        if (!silentTold_) {
            silentTold_ = true;
            notice_.raise(StreamNotice::kSilent);
        }
    }
    try {
        const double rate = active_->rate();
        if (rate != kEngineRate) {
            resampler_ = std::make_unique<Resampler>(kEngineRate, rate);
        } else {
            resampler_.reset();
        }
        ringBuffers_ = static_cast<uint32_t>(numBuffers_);
        // 16 buffers give a batch of 4; 2 or 3 would give 0, which max() lifts to 1.
        refillBatch_ = std::max(1u, ringBuffers_ / 4);
        bufferBytes_ = samples * 2;
        bytes_.assign(size_t{ringBuffers_} * bufferBytes_, 0);
        if (resampler_) {
            // Each slot gets the same fixed room, since the number of frames the resampler makes
            // can differ; resampledFrames_ holds the count really in it.
            resampledRoom_ = static_cast<uint32_t>(resampler_->maxOutput(samples));
            resampled_.assign(size_t{ringBuffers_} * resampledRoom_, 0.0f);
            resampledFrames_.assign(ringBuffers_, 0);
            scratch_.assign(samples, 0.0f);
        }
    } catch (const std::exception& e) {
        const bool noMemory = dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
        try {
            active_->close();
        } catch (const std::exception&) {
            // Already failing: the first error is the one to report.
        }
        active_ = nullptr;
        if (noMemory) throw std::runtime_error("WaveOutOpen: not enough memory for the output buffers");
        throw deviceError("WaveOutOpen:", e);
    }
    lost_.store(false);
}

void WaveOut::closeDevice() {
    AudioDevice* device = active_;
    active_ = nullptr;
    if (device == nullptr) return;
    if (lost_.load()) device->forget();
    else device->close();
}

void WaveOut::Close() {
    std::string error;
    // An error from stopping does not end the closing: the device is still closed and the sink
    // told, and the first error is thrown at the end.
    if (running_) {
        try {
            Stop();
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
    if (!open_) {
        if (!error.empty()) throw std::runtime_error(error);
        return;
    }
    try {
        closeDevice();
    } catch (const std::exception& e) {
        if (error.empty()) error = std::string("WaveOutClose: ") + e.what();
    }
    open_ = false;
    if (sink_ != nullptr) sink_->streamClosed();
    if (!error.empty()) throw std::runtime_error(error);
}

void WaveOut::Start() {
    if (running_) return;
    // Does nothing when the stream is open, so Stop() and Start() go on with the same recording.
    Open();
    if (lost_.load() || !active_->isOpen()) {
        // The device went away while playing: connect afresh, keeping the chain's file open.
        if (active_ != nullptr) active_->forget();
        active_ = nullptr;
        try {
            openDevice();
        } catch (...) {
            open_ = false;
            if (sink_ != nullptr) sink_->streamClosed();
            throw;
        }
    }
    // Added up before filled_ is zeroed: runs of 120 and 80 buffers make earlier_ 120, then 200.
    earlier_.store(earlier_.load() + filled_.load(), std::memory_order_release);
    queued_.store(0);
    played_.store(0);
    filled_.store(0);
    wakeUps_.store(0);
    rounds_.store(0);
    playing_ = 0;
    offset_ = 0;
    quit_.store(false);
    started_.store(false);
    ended_.store(false);
    // Posts left from the last run, such as the one from stopService(), would wake the new service
    // thread for nothing.
    while (sem_trywait(&wake_) == 0) {
    }
    if (resampler_) {
        resampler_->reset();
        resampler_->prime(bufferBytes_ / 2);
    }
    render_.setStreamRunning(true);
    if (meter_ != nullptr) meter_->start();
    service_ = std::thread([this] { serve(); });
    // The device starts only after the first filling, so its first pull does not race with it. A
    // signal can interrupt the wait, hence the repeat on EINTR.
    while (sem_wait(&ready_) != 0 && errno == EINTR) {
    }
    try {
        active_->start();
    } catch (const std::exception& e) {
        stopService();
        render_.setStreamRunning(false);
        if (meter_ != nullptr) meter_->stop();
        throw deviceError("WaveOutRestart:", e);
    }
    started_.store(true, std::memory_order_release);
    running_ = true;
}

void WaveOut::Stop() {
    if (!running_) {
        render_.setStreamRunning(false);
        return;
    }
    std::string error;
    if (lost_.load()) {
        active_->forget();
    } else {
        try {
            // The device stops before the service thread, so played_ is final when serve() hands
            // on the last buffers. An error waits until the rest is shut down.
            active_->stop();
        } catch (const std::exception& e) {
            error = std::string("WaveOutReset: ") + e.what();
        }
    }
    stopService();
    running_ = false;
    started_.store(false);
    render_.setStreamRunning(false);
    if (meter_ != nullptr) meter_->stop();
    if (!error.empty()) throw std::runtime_error(error);
}

void WaveOut::stopService() {
    if (!service_.joinable()) return;
    // Set before the post, so the woken thread finds it; without the post it would notice only at
    // its next 100 ms timeout.
    quit_.store(true, std::memory_order_release);
    sem_post(&wake_);
    service_.join();
}

// ---- the service thread ----

void WaveOut::serve() {
    const uint64_t ring = ringBuffers_;
    for (uint64_t k = 0; k < ring && !ended_.load(std::memory_order_relaxed); ++k) fill(k);
    // Posted even if the callback ended the filling early; otherwise Start() would wait for ever.
    sem_post(&ready_);

    uint64_t handed = 0;  // played buffers handed on (and refilled)
    uint64_t lastPlayed = 0;
    int64_t lastProgress = monotonicNs();
    while (!quit_.load(std::memory_order_acquire)) {
        // Idle until the device has played a buffer, looking now and then whether it still plays.
        timespec deadline;
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        // 0.95 s plus 100 ms is carried into the next second as 0.05 s, since sem_clockwait()
        // rejects a tv_nsec of 1,000,000,000 or more.
        deadline.tv_nsec += kWatchNs;
        if (deadline.tv_nsec >= 1'000'000'000) {
            deadline.tv_nsec -= 1'000'000'000;
            ++deadline.tv_sec;
        }
        // The result does not matter: a post, the timeout and a signal all lead to the same look
        // at the counters.
        sem_clockwait(&wake_, CLOCK_MONOTONIC, &deadline);
        if (quit_.load(std::memory_order_acquire)) break;

        // Everything played so far, including what the device plays meanwhile, each buffer handed
        // on before its slot is refilled.
        while (handed < played_.load(std::memory_order_acquire) && !quit_.load(std::memory_order_relaxed)) {
            handOn(handed++);
            // With 16 slots, buffer 5 is handed on and buffer 21 then goes into the same slot 5.
            if (!ended_.load(std::memory_order_relaxed)) fill(handed - 1 + ring);
        }
        const uint64_t played = played_.load(std::memory_order_acquire);

        const int64_t now = monotonicNs();
        // The time without progress runs only after started_ is set, so a device that is slow to
        // start is not taken for lost.
        if (!started_.load(std::memory_order_acquire) || played != lastPlayed) {
            lastPlayed = played;
            lastProgress = now;
        } else if (!lost_.load(std::memory_order_relaxed) &&
                   now - lastProgress >= int64_t{lostAfterMs_} * 1'000'000) {
            lost_.store(true, std::memory_order_release);
            notice_.raise(StreamNotice::kLost);
        }
        rounds_.fetch_add(1, std::memory_order_release);
    }
    // The device is quiet now: what it played since the last wake-up still goes to the sink, so a
    // recording holds every buffer that was heard.
    while (handed < played_.load(std::memory_order_acquire)) handOn(handed++);
}

void WaveOut::handOn(uint64_t buffer) {
    // The pointer leads into the ring and the slot may be refilled next, so the sink has to copy
    // what it keeps. It gets the samples as rendered, also when the device plays resampled ones.
    if (sink_ != nullptr) sink_->bufferPlayed(bytes_.data() + (buffer % ringBuffers_) * bufferBytes_, bufferBytes_);
}

void WaveOut::fill(uint64_t buffer) {
    const uint64_t slot = buffer % ringBuffers_;
    uint8_t* data = bytes_.data() + slot * bufferBytes_;
    WaveHdr header;
    header.lpData = data;
    header.dwBufferLength = bufferBytes_;
    header.dwBytesRecorded = 0;
    bool more = true;
    if (meter_ != nullptr) meter_->begin();
    render_.MMWaveOut1BufferLoad(header, more);
    if (meter_ != nullptr) meter_->end();
    // A callback that fills nothing or asks for no more buffers ends the refilling.
    if (!more || header.dwBytesRecorded == 0) ended_.store(true, std::memory_order_relaxed);
    // An empty buffer is not queued; one that was filled with more set to false still is, and
    // plays as the last.
    if (header.dwBytesRecorded == 0) return;

    if (resampler_) {
        const uint32_t samples = bufferBytes_ / 2;
        pcm16ToFloat(data, samples, scratch_.data());
        // From 44100 to 48000 Hz, 2048 samples come to 2229.1 frames, so the count cannot be the
        // same for every buffer.
        resampledFrames_[slot] = static_cast<uint32_t>(resampler_->process(
            scratch_.data(), samples, resampled_.data() + slot * resampledRoom_, resampledRoom_));
    }
    filled_.fetch_add(1, std::memory_order_release);
    // The release store comes last: once the device's thread reads the new queued_, the samples
    // and their count are in the slot.
    queued_.store(buffer + 1, std::memory_order_release);
}

// ---- the device's thread ----

template <typename Sample, typename Length, typename Copy>
void WaveOut::pullFrames(Sample* out, size_t frames, Length length, Copy copy) {
    // One request may span buffers: 5000 frames from fresh buffers of 2048 take 2048, 2048 and
    // 904, and offset_ stays at 904 for the next call.
    size_t done = 0;
    while (done < frames) {
        if (playing_ == queued_.load(std::memory_order_acquire)) {
            // The ring ran dry: silence for the rest, and the buffer counts as late.
            std::fill(out + done, out + frames, Sample{0});
            late_.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        const uint64_t slot = playing_ % ringBuffers_;
        // A length of 0 copies nothing, and the buffer is stepped over below.
        const uint32_t have = length(slot);
        const auto n = static_cast<uint32_t>(std::min<size_t>(frames - done, have - offset_));
        copy(out + done, slot, offset_, n);
        done += n;
        offset_ += n;
        if (offset_ >= have) {
            offset_ = 0;
            ++playing_;
            // Stored after the copy, as it gives the slot back to the service thread.
            played_.store(playing_, std::memory_order_release);
            // Wake the service thread once a batch of slots is free, not for every buffer: a
            // wake-up costs more than refilling several buffers.
            if (ringBuffers_ - (queued_.load(std::memory_order_acquire) - playing_) >= refillBatch_) {
                // With 16 slots and a batch of 4, the post comes when 12 or fewer filled buffers
                // are left, and again for each one finished until the refill.
                wakeUps_.fetch_add(1, std::memory_order_release);
                sem_post(&wake_);
            }
        }
    }
}

void WaveOut::pull(int16_t* out, size_t frames) {
    pullFrames(
        out, frames, [this](uint64_t) { return bufferBytes_ / 2; },
        [this](int16_t* to, uint64_t slot, uint32_t from, uint32_t n) {
            pcm16Copy(bytes_.data() + slot * bufferBytes_ + 2 * from, n, to);
        });
}

void WaveOut::pull(float* out, size_t frames) {
    // Reads what fill() resampled, so it needs a stream opened with a resampler.
    pullFrames(
        out, frames, [this](uint64_t slot) { return resampledFrames_[slot]; },
        [this](float* to, uint64_t slot, uint32_t from, uint32_t n) {
            std::copy_n(resampled_.data() + slot * resampledRoom_ + from, n, to);
        });
}

}  // namespace korvane

namespace korvane {

namespace {

// The device a sound system plays through and, for Automatic, the silent one it falls back on.
std::pair<std::unique_ptr<AudioDevice>, std::unique_ptr<AudioDevice>> devicesFor(AudioSystem system) {
    // A null fallback makes openDevice() throw when the chosen system fails; the default case goes
    // on with the silent device instead.
    switch (system) {
        case AudioSystem::Silent:
            return {std::make_unique<NullAudioDevice>(), nullptr};
        case AudioSystem::Jack:
            return {std::make_unique<JackDevice>(), nullptr};
        case AudioSystem::PulseAudio:
        case AudioSystem::Alsa:
            return {std::make_unique<RtAudioDevice>(system), nullptr};
        default: {
            std::vector<std::unique_ptr<AudioDevice>> choices;
            choices.push_back(std::make_unique<JackDevice>());
            choices.push_back(std::make_unique<RtAudioDevice>(AudioSystem::PulseAudio));
            choices.push_back(std::make_unique<RtAudioDevice>(AudioSystem::Alsa));
            return {std::make_unique<AutomaticDevice>(std::move(choices)), std::make_unique<NullAudioDevice>()};
        }
    }
}

}  // namespace

void WaveOut::setAudioSystem(AudioSystem system) {
    // A stream given its devices (a test's, a benchmark's) has no choice to make.
    if (!system_ || *system_ == system) return;
    if (open_) throw std::runtime_error("WaveOutOpen: the sound system can only change while the stream is closed");
    // The new devices are made before the old ones go, so an exception here leaves the stream as
    // it was.
    auto [device, fallback] = devicesFor(system);
    device_ = std::move(device);
    fallback_ = std::move(fallback);
    system_ = system;
}

std::unique_ptr<OutputStream> makeOutputStream(Engine& engine, AudioSystem system, DspMeter* meter) {
    auto [device, fallback] = devicesFor(system);
    auto stream = std::make_unique<WaveOut>(engine, std::move(device), std::move(fallback), meter);
    // The constructors do not set it, and setAudioSystem() does nothing on a stream without it.
    stream->system_ = system;
    return stream;
}

}  // namespace korvane
