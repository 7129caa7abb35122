#include "plugin/HostTransport.h"

#include <cmath>

namespace korvane {

void HostTransport::report(int64_t frame, const Report& r) {
    known_ = true;
    // Without a position of its own, the report's frame lies where the old tempo puts it.
    if (!(r.barBeat && std::isfinite(*r.barBeat)) && rolling()) {
        anchorBeat_ += static_cast<double>(frame - anchorFrame_) / framesPerStep() * beatUnit_ / 16.0;
        anchorFrame_ = frame;
    }
    if (r.beatsPerBar && *r.beatsPerBar > 0.0) beatsPerBar_ = *r.beatsPerBar;
    if (r.beatUnit && *r.beatUnit > 0.0) beatUnit_ = *r.beatUnit;
    if (r.beatsPerMinute && std::isfinite(*r.beatsPerMinute) && *r.beatsPerMinute > 0.0) bpm_ = *r.beatsPerMinute;
    if (r.speed && std::isfinite(*r.speed)) speed_ = *r.speed;
    if (r.barBeat && std::isfinite(*r.barBeat)) {
        const double bar = r.bar && std::isfinite(*r.bar) ? *r.bar : 0.0;
        anchorBeat_ = bar * beatsPerBar_ + *r.barBeat;
        anchorFrame_ = frame;
    }
}

double HostTransport::framesPerStep() const {
    // A beat is a 1/beatUnit note, so a sixteenth is beatUnit / 16 beats.
    return rate_ * 60.0 / (bpm_ * speed_) * beatUnit_ / 16.0;
}

int64_t HostTransport::nextStepFrame(int64_t from) const {
    const double stepsPerBeat = 16.0 / beatUnit_;
    const double perStep = framesPerStep();
    // The sixteenth counted from bar 0 that the frame lies in or starts; the anchor's own beat
    // position is exact, so steps are placed from it rather than from the previous step.
    const double anchorStep = anchorBeat_ * stepsPerBeat;
    double k = std::ceil(anchorStep + static_cast<double>(from - anchorFrame_) / perStep);
    for (;;) {
        const int64_t f = anchorFrame_ + static_cast<int64_t>(std::ceil((k - anchorStep) * perStep - 1e-6));
        if (f >= from) {
            // The step before may also start at or after `from` (rounding): take the earliest.
            const int64_t prev =
                anchorFrame_ + static_cast<int64_t>(std::ceil((k - 1.0 - anchorStep) * perStep - 1e-6));
            return prev >= from ? prev : f;
        }
        k += 1.0;
    }
}

}  // namespace korvane
