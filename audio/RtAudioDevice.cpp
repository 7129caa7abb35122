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

RtAudio::Api apiOf(AudioSystem s) { return s == AudioSystem::PulseAudio ? RtAudio::LINUX_PULSE : RtAudio::LINUX_ALSA; }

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

}  // namespace

RtAudioDevice::RtAudioDevice(AudioSystem system) : system_(system) {}

const char* RtAudioDevice::name() const {
    switch (system_) {
        case AudioSystem::PulseAudio:
            return "PulseAudio";
        case AudioSystem::Alsa:
            return "ALSA";
        default:
            return "none";
    }
}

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
    openSystem(periodFrames);
}

void RtAudioDevice::openSystem(unsigned periodFrames) {
    if (system_ != AudioSystem::PulseAudio && system_ != AudioSystem::Alsa)
        throw std::runtime_error("no sound system chosen");
    const RtAudio::Api api = apiOf(system_);
    std::vector<RtAudio::Api> compiled;
    RtAudio::getCompiledApi(compiled);
    if (std::find(compiled.begin(), compiled.end(), api) == compiled.end())
        throw std::runtime_error(std::string("this RtAudio was built without ") + name());
    if (system_ == AudioSystem::Alsa) silenceAlsa();

    try {
        auto audio = std::make_unique<RtAudio>(api);
        audio->showWarnings(false);
        if (audio->getDeviceCount() == 0) throw std::runtime_error("no output device found");
        const unsigned device = audio->getDefaultOutputDevice();
        const RtAudio::DeviceInfo info = audio->getDeviceInfo(device);

        const auto& rates = info.sampleRates;
        unsigned rate = 44100;
        if (!rates.empty() && std::find(rates.begin(), rates.end(), 44100u) == rates.end())
            rate = info.preferredSampleRate != 0 ? info.preferredSampleRate : rates.front();
        const bool resampled = rate != 44100;

        RtAudio::StreamParameters out;
        out.deviceId = device;
        out.nChannels = 1;
        out.firstChannel = 0;
        RtAudio::StreamOptions options;
        options.streamName = kStreamName;
        unsigned frames = std::max(1u, static_cast<unsigned>(std::lround(periodFrames * rate / 44100.0)));
        auto link = std::make_unique<Link>();
        link->device = this;
        link->bytesPerFrame = resampled ? sizeof(float) : sizeof(int16_t);
        // Exact 16-bit samples where the device takes them; float where they were resampled.
        audio->openStream(&out, nullptr, resampled ? RTAUDIO_FLOAT32 : RTAUDIO_SINT16, rate, &frames, &callback,
                          link.get(), &options);
        link_ = std::move(link);
        rate_ = rate;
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
    // A server that stopped calling back may never answer a stop or close: the stream object is
    // left as it is (a few kilobytes, once per lost server), kept where a leak check finds it.
    // forget() runs on the user-interface thread.
    static auto* const lost = new std::vector<std::pair<std::unique_ptr<RtAudio>, std::unique_ptr<Link>>>;
    lost->emplace_back(std::move(audio_), std::move(link_));
}

void RtAudioDevice::play(void* out, unsigned frames) {
    if (rate_ != kEngineRate) source_->pull(static_cast<float*>(out), frames);
    else source_->pull(static_cast<int16_t*>(out), frames);
}

}  // namespace korvane
