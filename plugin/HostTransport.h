// The host's transport as its time:Position reports give it, and where the sixteenth notes of
// its bars fall on the plugin's own clock of host frames.
#pragma once

#include <cstdint>

namespace korvane {

class HostTransport {
public:
    explicit HostTransport(double rate) : rate_(rate) {}

    // A report at host frame `frame` (counted from the plugin's first block). Fields the host
    // left out are nullptr and keep their last value.
    struct Report {
        const double* bar = nullptr;
        const double* barBeat = nullptr;
        const double* beatsPerBar = nullptr;
        const double* beatUnit = nullptr;
        const double* beatsPerMinute = nullptr;
        const double* speed = nullptr;
    };
    void report(int64_t frame, const Report& r);

    bool rolling() const { return speed_ > 0.0 && bpm_ > 0.0; }
    // The host has a transport: it has sent a position.
    bool known() const { return known_; }
    double beatsPerMinute() const { return bpm_; }
    // Host frames per sixteenth note at the current tempo and speed.
    double framesPerStep() const;

    // The first host frame at or after `from` on which a sixteenth note begins; only while rolling.
    int64_t nextStepFrame(int64_t from) const;

private:
    double rate_;
    double bpm_ = 120.0;
    double beatsPerBar_ = 4.0;
    double beatUnit_ = 4.0;
    double speed_ = 0.0;
    bool known_ = false;
    // The position of the last report: host frame and beats from the start of bar 0.
    int64_t anchorFrame_ = 0;
    double anchorBeat_ = 0.0;
};

}  // namespace korvane
