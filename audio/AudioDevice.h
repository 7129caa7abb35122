// A sound device as the output stream sees it: opened for the engine's 44100 Hz mono, it calls
// back on a thread of its own and pulls the frames it is about to play from the stream's ring.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane {

inline constexpr double kEngineRate = 44100;

// What a device plays from. Called on the device's own thread; never waits, locks or allocates.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    // A device running at the engine's rate: the samples as rendered.
    virtual void pull(int16_t* out, size_t frames) = 0;
    // A device running at another rate: the samples resampled to that rate, full scale 1.
    virtual void pull(float* out, size_t frames) = 0;
};

// A source that is also handed the MIDI events of the period it is asked for, each at its frame,
// before the pull of that period (Live mode: the device's own MIDI port, read in its callback).
class LiveAudioSource : public AudioSource {
public:
    // The device's thread; events come in frame order. Never waits, locks or allocates.
    virtual void midiAt(uint32_t frame, const uint8_t* bytes, size_t n) = 0;
    // The device's thread, first in a callback: how many frames ago its period began on the
    // device's own clock (the callback itself may run later). Messages stamped on arrival are
    // placed by it; a device that does not tell has its periods begin when the callback runs.
    virtual void periodBegan(uint32_t framesAgo) = 0;
};

class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    // Opens for mono at 44100 Hz, or at the rate a sound server insists on; periodFrames is the
    // wished number of frames per callback (at 44100 Hz). Throws std::runtime_error with the
    // device's own message.
    virtual void open(AudioSource& source, unsigned periodFrames) = 0;
    // While open: the rate the device plays at. At kEngineRate it pulls int16_t, else float.
    virtual double rate() const = 0;
    // Starts the callbacks. Throws std::runtime_error.
    virtual void start() = 0;
    // Returns once the callback is no longer called. Throws std::runtime_error.
    virtual void stop() = 0;
    // Stops if needed and closes. Throws std::runtime_error.
    virtual void close() = 0;
    // The device has stopped calling back (its server went away): let go of it without stopping
    // or closing it, which could wait for callbacks that never come. Afterwards it is closed.
    virtual void forget() { close(); }
    virtual bool isOpen() const = 0;
    // The device's server went away (only a device that can tell; others are watched).
    virtual bool lost() const { return false; }
    // Periods the server found us late for (xruns), where the device counts them.
    virtual uint64_t lateCycles() const { return 0; }
    // While open: frames per callback, where the device knows them (0: it does not).
    virtual unsigned periodFrames() const { return 0; }
    // What plays the sound, for messages: "JACK", "ALSA", "silent", ...
    virtual const char* name() const = 0;
};

}  // namespace korvane
