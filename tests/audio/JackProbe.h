// A JACK client of the test's own that plays a synthesiser and records it in the same process
// callback: note-ons at chosen frames of the server's clock, the synthesiser's output kept from
// the moment the probe was activated. Everything is allocated before activation.
#pragma once

#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace korvane::test {

class JackProbe {
public:
    struct Note {
        uint32_t frame;  // on the probe's own count from its first period
        uint8_t bytes[3];
    };

    // Records up to `capacity` frames.
    explicit JackProbe(size_t capacity) : recorded_(capacity, 0.0f) {
        client_ = jack_client_open("live-probe", JackNoStartServer, nullptr);
        if (client_ == nullptr) return;
        midiOut_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        audioIn_ = jack_port_register(client_, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client_, &JackProbe::process, this);
    }
    ~JackProbe() {
        if (client_ != nullptr) jack_client_close(client_);
    }
    JackProbe(const JackProbe&) = delete;
    JackProbe& operator=(const JackProbe&) = delete;

    bool ok() const { return client_ != nullptr && midiOut_ != nullptr && audioIn_ != nullptr; }
    unsigned period() const { return jack_get_buffer_size(client_); }
    // Before start: the notes, in frame order.
    void play(std::vector<Note> notes) { notes_ = std::move(notes); }
    // midiIn may be empty: a synthesiser without a MIDI port of its own.
    bool start(const std::string& midiIn, const std::string& audioOut) {
        if (jack_activate(client_) != 0) return false;
        return (midiIn.empty() || jack_connect(client_, jack_port_name(midiOut_), midiIn.c_str()) == 0) &&
               jack_connect(client_, audioOut.c_str(), jack_port_name(audioIn_)) == 0;
    }
    // Frames recorded so far (the probe's own count).
    uint64_t frames() const { return frames_.load(std::memory_order_acquire); }
    // The server's frame clock at the probe's first period.
    uint64_t firstFrameTime() const { return first_.load(std::memory_order_acquire); }
    const std::vector<float>& recorded() const { return recorded_; }
    void stop() { jack_deactivate(client_); }
    jack_client_t* client() const { return client_; }

private:
    static int process(jack_nframes_t n, void* self) {
        static_cast<JackProbe*>(self)->run(n);
        return 0;
    }
    void run(jack_nframes_t n) {
        const uint64_t start = frames_.load(std::memory_order_relaxed);
        if (start == 0) first_.store(jack_last_frame_time(client_), std::memory_order_release);
        void* midi = jack_port_get_buffer(midiOut_, n);
        jack_midi_clear_buffer(midi);
        while (next_ < notes_.size() && notes_[next_].frame < start + n) {
            const Note& note = notes_[next_++];
            if (note.frame >= start)
                jack_midi_event_write(midi, static_cast<jack_nframes_t>(note.frame - start), note.bytes, 3);
        }
        const auto* in = static_cast<const float*>(jack_port_get_buffer(audioIn_, n));
        for (jack_nframes_t i = 0; i < n && start + i < recorded_.size(); ++i) recorded_[start + i] = in[i];
        frames_.store(start + n, std::memory_order_release);
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* midiOut_ = nullptr;
    jack_port_t* audioIn_ = nullptr;
    std::vector<Note> notes_;
    size_t next_ = 0;
    std::vector<float> recorded_;
    std::atomic<uint64_t> frames_{0};
    std::atomic<uint64_t> first_{0};
};

}  // namespace korvane::test
