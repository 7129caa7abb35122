// An output stream that plays only as far as its owner renders it: the offline renderer's and the
// tests' stand-in for the sound device. Starting and stopping tell the engine, as a real stream does.
#pragma once

#include "engine/Engine.h"
#include "sequencer/OutputControl.h"

namespace korvane {

class OfflineOutput : public OutputControl {
public:
    explicit OfflineOutput(Engine& engine) : engine_(engine) {}
    void Start() override {
        ++starts;
        if (running_) return;
        running_ = true;
        engine_.setStreamRunning(true);
    }
    void Stop() override {
        ++stops;
        running_ = false;
        engine_.setStreamRunning(false);
    }
    bool running() const override { return running_; }

    int starts = 0;
    int stops = 0;

private:
    Engine& engine_;
    bool running_ = false;
};

}  // namespace korvane
