// The voice's last stages: amplifier, distortion, delay, volume and limit.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/DelayLine.h"
#include "engine/LanePasses.h"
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

// The stages after the distortion for a run of shaped samples into out, through the delay line.
// Delay depth and damping inside their crossfades' common range (the knobs' 1..32767) take the
// forms without the tests for the ends, decided once for the run. lanes: 4 (AVX2 only) or 2,
// that many samples at a time (outputLanes) where both knobs are below 32768 and the delay time
// lets a lane-full read before it writes (0, or at least the lanes; otherwise fewer lanes); 1:
// one at a time (what the lanes are proven against).
template <bool kInnerCrossfades>
[[gnu::always_inline]] inline void renderOutputStages(const OutputKnobs& knobs, const int32_t* shaped, int16_t* out,
                                                      int n, DelayLine& delay, int lanes) {
    const uint32_t time = DelayLine::heldTime(knobs.delayTime);
    if (!isLaneCrossfade(knobs.delayDepth) || !isLaneCrossfade(knobs.delayDamping.c)) lanes = 1;
    if (lanes == 4 && time != 0 && time < 4) lanes = 2;
    if (lanes == 2 && time == 1) lanes = 1;
    // In runs over which the delay's positions do not wrap: plain pointers, no tests.
    for (int i = 0; i < n;) {
        const int count = static_cast<int>(std::min<uint32_t>(n - i, delay.unwrapped(time)));
        const int32_t* from = delay.from(time);
        int32_t* to = delay.to();
        int k = 0;
        if (lanes == 4)
            k = lanes4::outputLanes(shaped + i, from, to, out + i, count, knobs.delayDepth, knobs.delayDamping,
                                    knobs.volume);
        else if (lanes == 2)
            k = lanes2::outputLanes(shaped + i, from, to, out + i, count, knobs.delayDepth, knobs.delayDamping,
                                    knobs.volume);
        i += k;
        for (; k < count; ++k, ++i) {
            int32_t v = shaped[i];
            const int32_t delayed = from[k];  // read before to[k] is written (the same slot at time 0)
            const int32_t dry = v;
            if constexpr (kInnerCrossfades) {
                v = ReverbInner(v, delayed, knobs.delayDepth);
                to[k] = mixInner(v, dry, knobs.delayDamping);
            } else {
                v = Reverb(v, delayed, knobs.delayDepth);
                to[k] = mix(v, dry, knobs.delayDamping);
            }
            out[i] = static_cast<int16_t>(outputLevel(v, knobs.volume));
        }
        delay.advance(static_cast<uint32_t>(count));
    }
}

[[gnu::always_inline]] inline void renderOutputStages(const OutputKnobs& knobs, const int32_t* shaped, int16_t* out,
                                                      int n, DelayLine& delay, int lanes) {
    if (isInnerCrossfade(knobs.delayDepth) && isInnerCrossfade(knobs.delayDamping.c))
        renderOutputStages<true>(knobs, shaped, out, n, delay, lanes);
    else
        renderOutputStages<false>(knobs, shaped, out, n, delay, lanes);
}

}  // namespace korvane
