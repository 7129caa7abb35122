#include "audio/RtAudioDevice.h"

#include <RtAudio.h>
#include <alsa/error.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <mutex>
#include <stdexcept>

namespace korvane {

namespace {

void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// alsa-lib prints every failed probe to stderr; the stream reports its errors itself.
void silenceAlsa() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(ignoreAlsaMessage); });
}

const char* systemName(AudioSystem s) {
    switch (s) {
        case AudioSystem::Jack:
            return "JACK";
        case AudioSystem::PulseAudio:
            return "PulseAudio";
        case AudioSystem::Alsa:
            return "ALSA";
        default:
            return "none";
    }
}

RtAudio::Api apiOf(AudioSystem s) {
    switch (s) {
        case AudioSystem::Jack:
            return RtAudio::UNIX_JACK;
        case AudioSystem::PulseAudio:
            return RtAudio::LINUX_PULSE;
        default:
            return RtAudio::LINUX_ALSA;
    }
}

int64_t monotonicNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Far longer than any period a sound server runs with.
constexpr int64_t kSilentTooLongNs = 250'000'000;

int callback(void* out, void*, unsigned int frames, double, RtAudioStreamStatus, void* link) {
    auto* l = static_cast<RtAudioDevice::Link*>(link);
    l->lastCallbackNs.store(monotonicNs(), std::memory_order_relaxed);
    if (l->live.load(std::memory_order_acquire)) l->device->play(out, frames);
    else std::memset(out, 0, frames * l->bytesPerFrame);
    return 0;
}

// The largest callback that is copied to the channels in one piece; longer ones go in pieces.
constexpr size_t kMonoFrames = 8192;

}  // namespace

RtAudioDevice::RtAudioDevice(AudioSystem system) : system_(system) {}

RtAudioDevice::~RtAudioDevice() {
    try {
        close();
    } catch (const std::exception&) {
        // Nobody is left to tell.
    }
}

bool RtAudioDevice::isOpen() const { return audio_ != nullptr && audio_->isStreamOpen(); }

void RtAudioDevice::open(AudioSource& source, unsigned periodFrames) {
    close();
    source_ = &source;
    mono16_.assign(kMonoFrames, 0);
    monoFloat_.assign(kMonoFrames, 0.0f);
    if (system_ != AudioSystem::Automatic) {
        openSystem(system_, periodFrames);
        return;
    }
    std::string errors;
    for (const AudioSystem s : {AudioSystem::Jack, AudioSystem::PulseAudio, AudioSystem::Alsa}) {
        try {
            openSystem(s, periodFrames);
            return;
        } catch (const std::exception& e) {
            errors += std::string(errors.empty() ? "" : "; ") + systemName(s) + ": " + e.what();
        }
    }
    throw std::runtime_error(errors);
}

void RtAudioDevice::openSystem(AudioSystem system, unsigned periodFrames) {
    if (system == AudioSystem::Silent || system == AudioSystem::Automatic)
        throw std::runtime_error("no sound system chosen");
    const RtAudio::Api api = apiOf(system);
    std::vector<RtAudio::Api> compiled;
    RtAudio::getCompiledApi(compiled);
    if (std::find(compiled.begin(), compiled.end(), api) == compiled.end())
        throw std::runtime_error(std::string("this RtAudio was built without ") + systemName(system));
    if (system == AudioSystem::Alsa) silenceAlsa();

    try {
        auto audio = std::make_unique<RtAudio>(api);
        audio->showWarnings(false);
        const unsigned count = audio->getDeviceCount();
        if (count == 0) {
            throw std::runtime_error(system == AudioSystem::Jack ? "no JACK server is running"
                                                                 : "no output device found");
        }
        // JACK lists its clients as devices: play to the physical ports ("system"), else to the
        // first that takes sound.
        unsigned device = audio->getDefaultOutputDevice();
        RtAudio::DeviceInfo info = audio->getDeviceInfo(device);
        if (system == AudioSystem::Jack) {
            bool found = false;
            for (unsigned d = 0; d < count && !found; ++d) {
                RtAudio::DeviceInfo i = audio->getDeviceInfo(d);
                if (i.probed && i.name == "system" && i.outputChannels > 0) {
                    device = d;
                    info = i;
                    found = true;
                }
            }
            for (unsigned d = 0; d < count && !found; ++d) {
                RtAudio::DeviceInfo i = audio->getDeviceInfo(d);
                if (i.probed && i.outputChannels > 0) {
                    device = d;
                    info = i;
                    found = true;
                }
            }
            if (!found) throw std::runtime_error("the JACK server has no playback ports");
        }

        const auto& rates = info.sampleRates;
        unsigned rate = 44100;
        if (!rates.empty() && std::find(rates.begin(), rates.end(), 44100u) == rates.end())
            rate = info.preferredSampleRate != 0 ? info.preferredSampleRate : rates.front();
        const bool resampled = rate != 44100;

        RtAudio::StreamParameters out;
        out.deviceId = device;
        out.nChannels = system == AudioSystem::Jack ? std::clamp(info.outputChannels, 1u, 2u) : 1u;
        out.firstChannel = 0;
        RtAudio::StreamOptions options;
        options.streamName = kJackClientName;
        unsigned frames = std::max(1u, static_cast<unsigned>(std::lround(periodFrames * rate / 44100.0)));
        auto link = std::make_unique<Link>();
        link->device = this;
        link->bytesPerFrame = out.nChannels * (resampled ? sizeof(float) : sizeof(int16_t));
        // Exact 16-bit samples where the device takes them; float where they were resampled.
        audio->openStream(&out, nullptr, resampled ? RTAUDIO_FLOAT32 : RTAUDIO_SINT16, rate, &frames, &callback,
                          link.get(), &options);
        link_ = std::move(link);
        channels_ = out.nChannels;
        rate_ = rate;
        name_ = systemName(system);
        audio_ = std::move(audio);
    } catch (const RtAudioError& e) {
        throw std::runtime_error(e.getMessage());
    }
}

bool RtAudioDevice::silentTooLong() const {
    return monotonicNs() - link_->lastCallbackNs.load(std::memory_order_relaxed) > kSilentTooLongNs;
}

void RtAudioDevice::start() {
    if (!isOpen()) throw std::runtime_error("the sound device is not open");
    try {
        link_->lastCallbackNs.store(monotonicNs(), std::memory_order_relaxed);
        if (!audio_->isStreamRunning()) audio_->startStream();
    } catch (const RtAudioError& e) {
        throw std::runtime_error(e.getMessage());
    }
}

void RtAudioDevice::stop() {
    // A server that went away has closed the stream already.
    if (!isOpen() || !audio_->isStreamRunning()) return;
    // Stopping waits for the next callbacks; a server that went away sends none.
    if (silentTooLong()) {
        forget();
        return;
    }
    try {
        audio_->stopStream();
    } catch (const RtAudioError& e) {
        throw std::runtime_error(e.getMessage());
    }
}

void RtAudioDevice::close() {
    if (!audio_) return;
    if (audio_->isStreamOpen() && audio_->isStreamRunning() && silentTooLong()) {
        forget();
        return;
    }
    // The link outlives the stream (declared first, destroyed last): callbacks use it until then.
    const std::unique_ptr<Link> link = std::move(link_);
    std::unique_ptr<RtAudio> audio = std::move(audio_);
    try {
        if (audio->isStreamOpen()) {
            if (audio->isStreamRunning()) audio->stopStream();
            audio->closeStream();
        }
    } catch (const RtAudioError& e) {
        throw std::runtime_error(e.getMessage());
    }
}

void RtAudioDevice::forget() {
    if (!audio_) return;
    link_->live.store(false, std::memory_order_release);
    // RtAudio closes a JACK stream itself when its server goes away, on a thread of its own; to
    // stop or close it here as well can wait for ever. The stream object is left to it (a few
    // kilobytes, once per lost server), kept where a leak check finds it. forget() runs on the
    // user-interface thread.
    static auto* const lost = new std::vector<std::pair<std::unique_ptr<RtAudio>, std::unique_ptr<Link>>>;
    lost->emplace_back(std::move(audio_), std::move(link_));
}

void RtAudioDevice::play(void* out, unsigned frames) {
    const bool resampled = rate_ != kEngineRate;
    if (channels_ == 1) {
        if (resampled) source_->pull(static_cast<float*>(out), frames);
        else source_->pull(static_cast<int16_t*>(out), frames);
        return;
    }
    for (size_t done = 0; done < frames;) {
        const size_t n = std::min<size_t>(frames - done, kMonoFrames);
        if (resampled) {
            source_->pull(monoFloat_.data(), n);
            float* o = static_cast<float*>(out) + done * channels_;
            for (size_t i = 0; i < n; ++i)
                for (unsigned c = 0; c < channels_; ++c) o[i * channels_ + c] = monoFloat_[i];
        } else {
            source_->pull(mono16_.data(), n);
            int16_t* o = static_cast<int16_t*>(out) + done * channels_;
            for (size_t i = 0; i < n; ++i)
                for (unsigned c = 0; c < channels_; ++c) o[i * channels_ + c] = mono16_[i];
        }
        done += n;
    }
}

}  // namespace korvane
