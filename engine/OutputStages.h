// The voice's last stages: amplifier, distortion, delay, volume and limit.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/DelayLine.h"
#include "engine/LanePasses.h"
#include "engine/Reference.h"
#include "engine/SampleOps.h"

namespace korvane {

struct OutputKnobs {
    int32_t distortion, delayTime, delayDepth;
    Crossfade delayDamping;
    int32_t volume;
};

// The amplifier and the distortion for a run of filtered samples (each with its stages' output
// v and volume envelope envOut) into shaped: in lanes (four with fourLanes), the rest one at a
// time. logs: fastmath::sampleLogs().
template <class Sample>
inline void shapeSamples(const Sample* voice, int32_t* shaped, int n, int32_t distortion, const double* logs,
                         bool fourLanes) {
    int i = 0;
    if (distortion == 0)
        i = fourLanes ? lanes4::shapeLanes<false>(voice, shaped, n, 0, logs)
                      : lanes2::shapeLanes<false>(voice, shaped, n, 0, logs);
    else if (distortion > 0 && distortion <= 1000)
        i = fourLanes ? lanes4::shapeLanes<true>(voice, shaped, n, distortion, logs)
                      : lanes2::shapeLanes<true>(voice, shaped, n, distortion, logs);
    for (; i < n; ++i) shaped[i] = distort(amplify(voice[i].v, voice[i].envOut), distortion);
}

// One sample of the stages after the distortion, by their definitions: the reverb of the dry
// sample with the delayed one, the damped value the delay line takes (into to) and the sample
// played (into out).
inline void outputStage(const OutputKnobs& knobs, int32_t dry, int32_t delayed, int32_t& to, int16_t& out) {
    const int32_t wet = Reverb(dry, delayed, knobs.delayDepth);
    to = mix(wet, dry, knobs.delayDamping.c);
    out = static_cast<int16_t>(outputLevel(wet, knobs.volume));
}

// The stages after the distortion for a run of shaped samples into out, through the delay line,
// one sample at a time by their definitions: what the lanes are proven against.
inline void outputStagesReference(const OutputKnobs& knobs, const int32_t* shaped, int16_t* out, int n,
                                  DelayLine& delay) {
    for (int i = 0; i < n; ++i) {
        int32_t to;
        outputStage(knobs, shaped[i], delay.ReadFromReverb(knobs.delayTime), to, out[i]);
        delay.AddToReverb(to);
    }
}

// The stages after the distortion for a run of shaped samples into out, through the delay line,
// in lanes (outputLanes): four at a time with fourLanes where the delay time is 0 or at least 4,
// otherwise two. One at a time by the definitions: what a run leaves over (fewer than a
// lane-full), a delay time of 1 (each sample reads what the one before wrote) and knobs beyond
// the ranges the lanes take (the engine holds them within).
[[gnu::always_inline]] inline void renderOutputStages(const OutputKnobs& knobs, const int32_t* shaped, int16_t* out,
                                                      int n, DelayLine& delay, bool fourLanes) {
    const uint32_t time = DelayLine::heldTime(knobs.delayTime);
    const bool inLanes = isLaneCrossfade(knobs.delayDepth) && isLaneCrossfade(knobs.delayDamping.c) &&
                         static_cast<uint32_t>(knobs.volume) <= 32768 && time != 1;
    const bool four = fourLanes && (time == 0 || time >= 4);
    // Either knob at its top may take a result beyond 32 bits: held there.
    const bool held = knobs.delayDepth == 32768 || knobs.delayDamping.c == 32768;
    // In runs over which the delay's positions do not wrap: plain pointers, no tests.
    for (int i = 0; i < n;) {
        const int count = static_cast<int>(std::min<uint32_t>(n - i, delay.unwrapped(time)));
        const int32_t* from = delay.from(time);
        int32_t* to = delay.to();
        const Crossfade damping = knobs.delayDamping;
        int k = 0;
        if (inLanes && four)
            k = held ? lanes4::outputLanes<true>(shaped + i, from, to, out + i, count, knobs.delayDepth, damping,
                                                 knobs.volume)
                     : lanes4::outputLanes<false>(shaped + i, from, to, out + i, count, knobs.delayDepth, damping,
                                                  knobs.volume);
        else if (inLanes)
            k = held ? lanes2::outputLanes<true>(shaped + i, from, to, out + i, count, knobs.delayDepth, damping,
                                                 knobs.volume)
                     : lanes2::outputLanes<false>(shaped + i, from, to, out + i, count, knobs.delayDepth, damping,
                                                  knobs.volume);
        for (; k < count; ++k) outputStage(knobs, shaped[i + k], from[k], to[k], out[i + k]);  // from[k] first
        delay.advance(static_cast<uint32_t>(count));
        i += count;
    }
}

}  // namespace korvane
