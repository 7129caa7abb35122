// The output stream as the sequencer drives it. The stream is the sequencer's clock: while it
// runs, the render loop counts samples and calls the step tick.
#pragma once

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
};

}  // namespace korvane
