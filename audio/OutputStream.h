// The output stream MMWaveOut1 as the windows drive it: a ring of NumBuffers buffers of
// BufferSize bytes, opened, started, stopped and closed from the user-interface thread, whose
// played buffers go on to the next component of the chain (the recorder).
#pragma once

#include <cstdint>

#include "audio/AudioSystem.h"
#include <string>

#include "sequencer/OutputControl.h"

namespace korvane {

class StreamSink;

class OutputStream : public OutputControl {
public:
    static constexpr int32_t kDefaultBufferSize = 882;
    static constexpr int32_t kDefaultNumBuffers = 60;

    // Device errors are thrown as std::runtime_error whose text begins "WaveOutOpen:",
    // "WaveOutClose:", "WaveOutPause:", "WaveOutReset:" or "WaveOutRestart:"; the stream is then
    // closed or stopped.
    virtual void Open() = 0;
    // Stops if playing, then closes the device; returns once the render loop is no longer called.
    virtual void Close() = 0;
    virtual bool isOpen() const = 0;

    // Only while closed (an error otherwise). Below 32 bytes is raised to 32; a count of 1 or
    // less is ignored, above 500 lowered to 500.
    virtual void setBufferSize(int32_t bytes) = 0;
    virtual int32_t BufferSize() const = 0;
    virtual void setNumBuffers(int32_t n) = 0;
    virtual int32_t NumBuffers() const = 0;

    // The next component of the chain; nullptr for none. Set while closed.
    virtual void setSink(StreamSink* sink) = 0;

    // Buffers the device asked for while the ring was empty, since the stream was opened.
    virtual uint64_t lateBuffers() const = 0;

    // A one-time message for the user (output silent, sound device gone), or "" when there is
    // none; taking it clears it. For the window's timer: the audio side never shows anything.
    virtual std::string notice() { return {}; }
    // The device stopped asking for sound while the stream was started (the sound server went
    // away); the next Start connects afresh.
    virtual bool deviceLost() const { return false; }

    // The sound system the next Open plays through; only while closed (an error otherwise).
    // A stream without a choice of devices ignores it.
    virtual void setAudioSystem(AudioSystem) {}

    // Live mode's stream: it plays from start-up to exit, Start and Stop run only the sequencer.
    virtual bool live() const { return false; }
};

}  // namespace korvane
