/*
 * Runs Live mode's sound and MIDI through a single JACK client. The caller's thread opens it,
 * activates it and wires its ports; from then on JACK's process thread calls run each period,
 * which passes the MIDI events to the source and then has playToPorts pull the sound. stop leaves
 * the client running, so a start after it finds active_ set and does nothing. The threads meet in
 * the atomics lost_, xruns_ and first_, while the ports, the source and the rate are set before
 * activation.
 */
#include "audio/JackLiveDevice.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "audio/JackPorts.h"

namespace korvane {

JackLiveDevice::~JackLiveDevice() {
    try {
        close();
    } catch (const std::exception&) {
        // Nobody is left to tell.
    }
}

// An earlier client goes first, so open may be called again. client_ is set last, so after a throw
// isOpen() answers false.
void JackLiveDevice::open(AudioSource& source, unsigned) {
    close();
    jack_status_t status{};
    jack_client_t* client = jack_client_open(kClientName, JackNoStartServer, &status);
    if (client == nullptr) throw std::runtime_error("no JACK server is running");
    source_ = &source;
    // Null for a source that takes no live MIDI; run then leaves the MIDI port unread.
    live_ = dynamic_cast<LiveAudioSource*>(&source);
    rate_ = jack_get_sample_rate(client);
    period_ = jack_get_buffer_size(client);
    // At least one sample, or playToPorts would make no headway: a period of 0 gives 1, one of
    // 20000 gives 8192.
    mono_.assign(std::min<size_t>(std::max(period_, 1u), kMaxPieceFrames), 0);
    for (unsigned i = 0; i < kOutputs; ++i) {
        const std::string name = "outport " + std::to_string(i);
        outputs_[i] = jack_port_register(client, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    }
    midiIn_ = jack_port_register(client, kMidiPortName, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (outputs_[0] == nullptr || midiIn_ == nullptr) {
        jack_client_close(client);
        throw std::runtime_error("the JACK server refused Korvane's ports");
    }
    // JACK takes these callbacks only while the client is inactive, so they are set here and not
    // in start.
    jack_set_process_callback(client, &JackLiveDevice::process, this);
    jack_set_xrun_callback(client, &JackLiveDevice::xrun, this);
    jack_on_info_shutdown(
        client, [](jack_status_t, const char*, void* self) { static_cast<JackLiveDevice*>(self)->lost_.store(true); },
        this);
    lost_.store(false);
    connected_ = false;
    client_ = client;
}

void JackLiveDevice::start() {
    if (client_ == nullptr) throw std::runtime_error("the sound device is not open");
    if (active_.load()) return;
    if (jack_activate(client_) != 0) throw std::runtime_error("the JACK server did not start Korvane's client");
    active_.store(true);
    if (connected_) return;
    connected_ = true;
    // Both outputs to the first stereo pair of the physical playback ports.
    const std::vector<std::string> playback =
        jackPorts(client_, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput | JackPortIsPhysical);
    // With a single playback port only outport 0 is connected; with none the client still runs,
    // unconnected.
    for (unsigned i = 0; i < kOutputs && i < playback.size(); ++i)
        jack_connect(client_, jack_port_name(outputs_[i]), playback[i].c_str());
}

void JackLiveDevice::stop() {
    // The client stays active for its whole life: deactivating it would drop its connections.
}

void JackLiveDevice::close() {
    if (client_ == nullptr) return;
    jack_client_t* client = client_;
    client_ = nullptr;
    active_.store(false);
    // A client whose server went away is closed the same way; libjack only frees it.
    jack_client_close(client);
    std::fill(std::begin(outputs_), std::end(outputs_), nullptr);
    midiIn_ = nullptr;
}

void JackLiveDevice::forget() { close(); }

int JackLiveDevice::process(uint32_t frames, void* self) {
    static_cast<JackLiveDevice*>(self)->run(frames);
    return 0;
}

int JackLiveDevice::xrun(void* self) {
    static_cast<JackLiveDevice*>(self)->xruns_.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

// JACK's process thread: never waits, locks or allocates.
void JackLiveDevice::run(uint32_t frames) {
    if (!ran_) {
        ran_ = true;
        first_.store(jack_last_frame_time(client_), std::memory_order_release);
    }
    if (live_ != nullptr) {
        live_->periodBegan(jack_frames_since_cycle_start(client_));
        void* midi = jack_port_get_buffer(midiIn_, frames);
        const uint32_t n = jack_midi_get_event_count(midi);
        for (uint32_t i = 0; i < n; ++i) {
            jack_midi_event_t e;
            // An event that cannot be read or is empty is passed over. The frame is kept inside
            // the period: time 300 in a period of 256 becomes 255.
            if (jack_midi_event_get(&e, midi, i) == 0 && e.size > 0)
                live_->midiAt(std::min<uint32_t>(e.time, frames - 1), e.buffer, e.size);
        }
    }
    playToPorts(*source_, rate_ != kEngineRate, outputs_, kOutputs, frames, mono_);
}

std::vector<std::string> JackLiveDevice::midiSources() const {
    if (client_ == nullptr) return {};
    std::vector<std::string> names = jackPorts(client_, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
    const std::string own = std::string(jack_get_client_name(client_)) + ":";
    // The colon belongs to the prefix: for a client named Korvane, Korvane:out is dropped and
    // Korvane2:out stays.
    std::erase_if(names, [&](const std::string& n) { return n.rfind(own, 0) == 0; });
    return names;
}

std::string JackLiveDevice::midiPortName() const {
    return client_ != nullptr && midiIn_ != nullptr ? jack_port_name(midiIn_) : std::string();
}

bool JackLiveDevice::connectMidiSource(const std::string& port) {
    if (client_ == nullptr || midiIn_ == nullptr) return false;
    const int rc = jack_connect(client_, port.c_str(), jack_port_name(midiIn_));
    // EEXIST means the two ports are connected already, which is what the caller wants, so asking
    // twice does no harm.
    return rc == 0 || rc == EEXIST;
}

void JackLiveDevice::disconnectMidiSource(const std::string& port) {
    if (client_ == nullptr || midiIn_ == nullptr || port.empty()) return;
    jack_disconnect(client_, port.c_str(), jack_port_name(midiIn_));
}

}  // namespace korvane
