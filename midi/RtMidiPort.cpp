#include "midi/RtMidiPort.h"

#include <RtMidi.h>
#include <jack/jack.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <regex>
#include <string>
#include <thread>

namespace korvane {

namespace {

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// RtMidi's warnings would go to stderr; its errors come here instead of being thrown, so they
// are kept and thrown by the caller as the MIDI component's error.
void keepError(RtMidiError::Type type, const std::string& text, void* context) {
    if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING) return;
    static_cast<std::string*>(context)->assign(text);
}

// On libjack's thread, when the server has gone away.
void jackShutdown(jack_status_t, const char*, void* gone) {
    static_cast<std::atomic<bool>*>(gone)->store(true, std::memory_order_release);
}

// On libjack's thread, when a client comes or goes: counts RtMidi's JACK client leaving.
void clientRegistered(const char* name, int registered, void* left) {
    const size_t n = std::char_traits<char>::length(RtMidiPort::kJackClientName);
    if (registered == 0 && std::strncmp(name, RtMidiPort::kJackClientName, n) == 0)
        static_cast<std::atomic<int>*>(left)->fetch_add(1, std::memory_order_release);
}

}  // namespace

RtMidiPort::RtMidiPort() {
    for (size_t i = 0; i < systems_.size(); ++i) {
        systems_[i].owner = this;
        systems_[i].lane = static_cast<int>(i);
        systems_[i].alsa = i == 0;
    }
}

RtMidiPort::~RtMidiPort() {
    close();
    forgetDeadJack();
    closeJack();
}

void RtMidiPort::closeJack() {
    // libjack stops a closing client's notification thread by cancelling it on the spot. Should
    // that thread be telling its client of another one that just came or went, it dies holding a
    // lock of libjack's that every client of the process takes for such news; the server then
    // waits for their answers, and the next close waits for the server forever. So RtMidi's
    // client goes first, and the watch is closed once it has heard of that (or after a second).
    System& jack = systems_[1];
    if (jack.in) {
        const int left = jackLeft_.load(std::memory_order_acquire);
        jack.in.reset();
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (watch_ != nullptr && jackLeft_.load(std::memory_order_acquire) == left &&
               std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (watch_ != nullptr) jack_client_close(watch_);
    watch_ = nullptr;
}

void RtMidiPort::forgetDeadJack() {
    if (!jackGone_.load(std::memory_order_acquire)) return;
    // libjack frees the clients of a server that went away as soon as anything in the process
    // connects again, so RtMidi's client is let go of rather than closed.
    // Kept where they can be found, so a leak check does not count them.
    static auto* const lost = new std::vector<RtMidiIn*>;
    for (System& s : systems_)
        if (!s.alsa && s.in) lost->push_back(s.in.release());
    watch_ = nullptr;
    jackGone_.store(false, std::memory_order_release);
    std::erase_if(devices_, [](const Device& d) { return !d.system->alsa; });
}

std::string RtMidiPort::productName(const std::string& rtMidiName, bool alsa) {
    if (!alsa) return rtMidiName;
    static const std::regex address(" [0-9]+:[0-9]+$");
    return std::regex_replace(rtMidiName, address, "");
}

void RtMidiPort::connect() {
    forgetDeadJack();
    // The JACK clients stay while their server runs (their ports are listed as they are now):
    // closed and opened again on every look, Korvane's port would come and go in every patchbay,
    // and closing clients one after the other is what can hang libjack (closeJack says how).
    if (watch_ == nullptr) {
        // A client of our own tells when the JACK server goes away, which RtMidi does not.
        watch_ = jack_client_open(kJackWatchName, JackNoStartServer, nullptr);
        if (watch_ != nullptr) {
            jack_on_info_shutdown(watch_, jackShutdown, &jackGone_);
            // Heard only by an active client; without a process callback it adds no thread.
            jack_set_client_registration_callback(watch_, clientRegistered, &jackLeft_);
            jack_activate(watch_);
        }
    }

    for (System& s : systems_) {
        if (!s.alsa && s.in) continue;
        s.in.reset();
        s.error.clear();
        // Without the sequencer device alsa-lib only complains on stderr.
        if (s.alsa && ::access("/dev/snd/seq", F_OK) != 0) continue;
        if (!s.alsa && watch_ == nullptr) continue;
        try {
            s.in = s.alsa ? std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, kAlsaClientName)
                          : std::make_unique<RtMidiIn>(RtMidi::UNIX_JACK, kJackClientName);
        } catch (const RtMidiError&) {
            continue;
        }
        s.in->setErrorCallback(keepError, &s.error);
        s.in->ignoreTypes(false, false, false);
        s.in->setCallback(received, &s);
    }
}

void RtMidiPort::list() {
    forgetDeadJack();
    devices_.clear();
    for (System& s : systems_) {
        if (!s.in) continue;
        const unsigned n = s.in->getPortCount();
        for (unsigned i = 0; i < n; ++i) {
            const std::string name = s.in->getPortName(i);
            if (!name.empty()) devices_.push_back({&s, i, productName(name, s.alsa)});
        }
    }
}

std::vector<std::string> RtMidiPort::productNames() {
    // While a device is open its system stays connected; the ports are listed as they are now.
    if (!open_) connect();
    list();
    std::vector<std::string> names;
    for (const Device& d : devices_) names.push_back(d.name);
    return names;
}

void RtMidiPort::open(const std::string& productName) {
    close();
    connect();
    list();
    const Device* device = nullptr;
    for (const Device& d : devices_)
        if (d.name == productName) {
            device = &d;
            break;
        }
    if (device == nullptr) throw notInstalled(productName);

    System& s = *device->system;
    s.error.clear();
    s.in->openPort(device->index, kOwnPortName);
    if (!s.error.empty() || !s.in->isPortOpen()) {
        const std::string why = s.error.empty() ? "the port did not open" : s.error;
        s.in->closePort();
        throw MidiError("MIDI Input Device " + productName + " cannot be opened: " + why);
    }
    // Korvane's own port in the other systems too; a system that refuses one only lacks it.
    for (System& other : systems_)
        if (&other != &s && other.in) other.in->openVirtualPort(kOwnPortName);
    open_ = true;
}

void RtMidiPort::start() {
    startNs_.store(nowNs(), std::memory_order_relaxed);
    started_.store(true, std::memory_order_release);
}

void RtMidiPort::reset() {
    started_.store(false, std::memory_order_release);
    inbox().clear();
}

void RtMidiPort::close() {
    started_.store(false, std::memory_order_release);
    forgetDeadJack();
    for (System& s : systems_)
        if (s.in) s.in->closePort();
    open_ = false;
}

// On RtMidi's thread (JACK's process thread for JACK): never waits or allocates.
void RtMidiPort::received(double, std::vector<unsigned char>* message, void* context) {
    System& s = *static_cast<System*>(context);
    RtMidiPort& port = *s.owner;
    if (message == nullptr || !port.started_.load(std::memory_order_acquire)) return;
    const int64_t ms = (nowNs() - port.startNs_.load(std::memory_order_relaxed)) / 1000000;
    port.inbox().push(s.lane,
                     MidiEvent::fromBytes(message->data(), message->size(), static_cast<uint32_t>(ms)));
}

}  // namespace korvane
