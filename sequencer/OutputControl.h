// The output stream as the sequencer drives it. The stream is the sequencer's clock: while it
// runs, the render loop counts samples and calls the step tick.
#pragma once

#include <cstdint>

namespace korvane {

class OutputControl {
public:
    virtual ~OutputControl() = default;
    // Starts the stream; starting a stream that already runs does nothing.
    virtual void Start() = 0;
    // Returns once the render loop is no longer called. An implementation tells the engine
    // (Engine::setStreamRunning) on both edges.
    virtual void Stop() = 0;
    virtual bool running() const = 0;

    // The stream's place, in buffers counted over its whole life, so that a window can show a
    // change when it is heard rather than when it is rendered (the ring lies between): the render
    // loop is filling buffer renderPosition(), and the device has played playPosition() buffers
    // through. A change made while buffer k renders sounds once playPosition() reaches k. A
    // stream with no ring behind it plays what it renders at once.
    virtual uint64_t renderPosition() const { return 0; }
    virtual uint64_t playPosition() const { return renderPosition(); }
};

}  // namespace korvane
