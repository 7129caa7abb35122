#include "audio/JackDevice.h"

#include <jack/jack.h>
#include <time.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "audio/JackPorts.h"

namespace korvane {

namespace {

// Far longer than any period a sound server runs with.
constexpr int64_t kSilentTooLongNs = 250'000'000;
// How long after its server's goodbye a client is closed at the soonest: the server takes a few
// milliseconds to take its drivers away.
constexpr int64_t kAfterGoodbyeNs = 250'000'000;

int64_t monotonicNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The physical playback ports; without them, the inputs of the first client that takes sound.
std::vector<std::string> playbackPorts(jack_client_t* client) {
    std::vector<std::string> ports = jackPorts(client, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput | JackPortIsPhysical);
    if (ports.empty()) {
        ports = jackPorts(client, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput);
        if (!ports.empty()) {
            const std::string first = ports.front().substr(0, ports.front().find(':') + 1);
            std::erase_if(ports, [&](const std::string& p) { return p.rfind(first, 0) != 0; });
        }
    }
    return ports;
}

}  // namespace

JackDevice::~JackDevice() { release(); }

void JackDevice::open(AudioSource& source, unsigned) {
    release();
    jack_status_t status{};
    jack_client_t* client = jack_client_open(kClientName, JackNoStartServer, &status);
    if (client == nullptr) throw std::runtime_error("no JACK server is running");
    std::vector<std::string> playback = playbackPorts(client);
    const auto channels = static_cast<unsigned>(std::min<size_t>(playback.size(), kMaxOutputs));
    jack_port_t* outputs[kMaxOutputs] = {};
    for (unsigned i = 0; i < channels; ++i) {
        const std::string name = "outport " + std::to_string(i);
        outputs[i] = jack_port_register(client, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    }
    const char* error = channels == 0 ? "the JACK server has no playback ports"
                        : std::find(outputs, outputs + channels, nullptr) != outputs + channels
                            ? "the JACK server refused Korvane's ports"
                            : nullptr;
    if (error == nullptr && jack_set_process_callback(client, &JackDevice::process, this) != 0)
        error = "the JACK server refused Korvane's callback";
    if (error != nullptr) {
        jack_client_close(client);
        throw std::runtime_error(error);
    }
    jack_on_info_shutdown(
        client,
        [](jack_status_t, const char*, void* self) {
            auto* device = static_cast<JackDevice*>(self);
            device->lostNs_.store(monotonicNs(), std::memory_order_release);
            device->lost_.store(true, std::memory_order_release);
        },
        this);
    playback.resize(channels);
    playback_ = std::move(playback);
    std::copy(outputs, outputs + kMaxOutputs, outputs_);
    channels_ = channels;
    source_ = &source;
    rate_ = jack_get_sample_rate(client);
    period_ = jack_get_buffer_size(client);
    mono_.assign(std::clamp<size_t>(period_, 1, kMaxPieceFrames), 0);
    lost_.store(false);
    cut_.store(false);
    gone_ = false;
    active_ = false;
    client_ = client;
}

void JackDevice::start() {
    if (!isOpen()) throw std::runtime_error("the sound device is not open");
    if (active_) return;
    lastCallbackNs_.store(monotonicNs(), std::memory_order_relaxed);
    if (jack_activate(client_) != 0) throw std::runtime_error("the JACK server did not start Korvane's client");
    active_ = true;
    for (unsigned i = 0; i < channels_; ++i) jack_connect(client_, jack_port_name(outputs_[i]), playback_[i].c_str());
}

bool JackDevice::silentTooLong() const {
    return monotonicNs() - lastCallbackNs_.load(std::memory_order_relaxed) > kSilentTooLongNs;
}

void JackDevice::stop() {
    if (!isOpen() || !active_) return;
    // Deactivating waits for the server, which a stalled one never answers.
    if (silentTooLong()) {
        forget();
        return;
    }
    if (jack_deactivate(client_) != 0) throw std::runtime_error("the JACK server did not stop Korvane's client");
    active_ = false;
}

void JackDevice::forget() {
    if (client_ == nullptr) return;
    cut_.store(true, std::memory_order_release);
    gone_ = true;
}

void JackDevice::close() {
    if (client_ == nullptr) return;
    // Deactivating or closing waits for the server, which a stalled one never answers: let go
    // of the client now, and close it at the next open.
    if (isOpen() && active_ && silentTooLong()) {
        forget();
        return;
    }
    release();
}

void JackDevice::release() {
    if (client_ == nullptr) return;
    jack_client_t* client = std::exchange(client_, nullptr);
    if (lost_.load(std::memory_order_acquire)) {
        // The server's goodbye comes before its last news (the ports and clients it takes
        // away), which the notification thread must have taken in before the close cancels it.
        const int64_t wait = lostNs_.load(std::memory_order_acquire) + kAfterGoodbyeNs - monotonicNs();
        if (wait > 0) {
            const timespec t{static_cast<time_t>(wait / 1'000'000'000), static_cast<long>(wait % 1'000'000'000)};
            nanosleep(&t, nullptr);
        }
    } else if (active_ && !gone_) {
        jack_deactivate(client);
    }
    jack_client_close(client);
    active_ = false;
    std::fill(std::begin(outputs_), std::end(outputs_), nullptr);
    channels_ = 0;
}

int JackDevice::process(uint32_t frames, void* self) {
    static_cast<JackDevice*>(self)->run(frames);
    return 0;
}

// JACK's process thread: never waits, locks or allocates.
void JackDevice::run(uint32_t frames) {
    lastCallbackNs_.store(monotonicNs(), std::memory_order_relaxed);
    if (!cut_.load(std::memory_order_acquire)) {
        playToPorts(*source_, rate_ != kEngineRate, outputs_, channels_, frames, mono_);
        return;
    }
    for (unsigned c = 0; c < channels_; ++c) {
        auto* out = static_cast<float*>(jack_port_get_buffer(outputs_[c], frames));
        std::fill(out, out + frames, 0.0f);
    }
}

}  // namespace korvane
