// Cost of the render loop per sample, in whole buffers as the output stream asks for them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/AllocationCount.h"
#include "bench/HeavyPatch.h"
#include "engine/Filter.h"

namespace korvane {
namespace {

// moving: the knobs move before every buffer (moveKnobs).
void renderBuffers(benchmark::State& state, BenchPatch patch, bool moving) {
    PatchedVoice voice(patch);
    std::vector<uint8_t> bytes(2 * kBufferSamples);
    WaveHdr hdr{bytes.data(), static_cast<uint32_t>(bytes.size()), 0};
    bool more = false;
    // Past the attack, into the sound the patch holds.
    for (int i = 0; i < 100; ++i) voice.engine->MMWaveOut1BufferLoad(hdr, more);
    int32_t step = 0;
    for (auto _ : state) {
        if (moving) korvane::moveKnobs(voice.panel, ++step);
        voice.engine->MMWaveOut1BufferLoad(hdr, more);
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
    const double samples = static_cast<double>(state.iterations()) * kBufferSamples;
    state.counters["ns/sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_StartupPatchNote(benchmark::State& state) { renderBuffers(state, BenchPatch::kStartup, false); }
void BM_HeavyPatchNote(benchmark::State& state) { renderBuffers(state, BenchPatch::kHeavy, false); }
void BM_HeavySequenced(benchmark::State& state) { renderBuffers(state, BenchPatch::kHeavySequenced, false); }
void BM_HeavyPatchMovingKnobs(benchmark::State& state) { renderBuffers(state, BenchPatch::kHeavy, true); }

// Instances side by side, as plugins in one host: each renders a buffer of the heavy sequenced
// patch in turn. ns/sample is per instance and sample: what each costs beside the others (what
// each keeps of its own competes for the processor's caches). Engine_KiB is what one more
// engine takes, made and filled as the others (the tables they share are built by the first):
// its memory and what it allocates; beyond_delay_KiB the same without its delay line.
void BM_Instances(benchmark::State& state) {
    const auto count = static_cast<size_t>(state.range(0));
    std::vector<std::unique_ptr<PatchedVoice>> voices;
    for (size_t i = 0; i < count; ++i) voices.push_back(std::make_unique<PatchedVoice>(BenchPatch::kHeavySequenced));
    {
        PanelPositions panel;
        size_t bytes = 0;
        bench::allocatedBy(
            [&panel] {
                auto e = std::make_unique<Engine>(panel);
                e->InitGlobal();
                e->do_sine_table();
                return e;
            },
            bytes);
        state.counters["engine_KiB"] = static_cast<double>(bytes) / 1024.0;
        state.counters["beyond_delay_KiB"] = static_cast<double>(bytes - sizeof(DelayLine)) / 1024.0;
    }
    std::vector<uint8_t> bytes(2 * kBufferSamples);
    WaveHdr hdr{bytes.data(), static_cast<uint32_t>(bytes.size()), 0};
    bool more = false;
    for (int i = 0; i < 100; ++i)
        for (auto& v : voices) v->engine->MMWaveOut1BufferLoad(hdr, more);
    for (auto _ : state) {
        for (auto& v : voices) {
            v->engine->MMWaveOut1BufferLoad(hdr, more);
            benchmark::DoNotOptimize(bytes.data());
            benchmark::ClobberMemory();
        }
    }
    const double samples = static_cast<double>(state.iterations()) * kBufferSamples * static_cast<double>(count);
    state.counters["ns/sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The filter's stages alone over a buffer, as the render loop runs them after the other passes:
// a sawtooth through a resonant cut-off that the envelope moves (range(0): 0 two-pole, 1
// four-pole). What is left of a sample's cost here is the chain from one sample's stages to the
// next's.
void BM_FilterStages(benchmark::State& state) {
    struct Sample {
        float32 x;
        FilterCoefficients k;
        int32_t v;
    };
    std::vector<Sample> samples(kBufferSamples);
    for (int i = 0; i < kBufferSamples; ++i) {
        const double c = 800.0 + 400.0 * std::sin(i * 0.01);
        samples[i].k = coefficientsFromUnits(static_cast<int64_t>(c * 0x1p20), 700);
        samples[i].x = LowPassFilter::input(((i * 297) % 65536) - 32768);
    }
    LowPassFilter filter;
    for (auto _ : state) {
        filter.runStages(samples.data(), kBufferSamples, static_cast<int32_t>(state.range(0)));
        benchmark::DoNotOptimize(samples.data());
        benchmark::ClobberMemory();
    }
    const double n = static_cast<double>(state.iterations()) * kBufferSamples;
    state.counters["ns/sample"] = benchmark::Counter(n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_StartupPatchNote);
BENCHMARK(BM_HeavyPatchNote);
BENCHMARK(BM_HeavySequenced);
BENCHMARK(BM_HeavyPatchMovingKnobs);
BENCHMARK(BM_Instances)->Arg(1)->Arg(8)->Arg(32);
BENCHMARK(BM_FilterStages)->Arg(0)->Arg(1);

}  // namespace
}  // namespace korvane

BENCHMARK_MAIN();
