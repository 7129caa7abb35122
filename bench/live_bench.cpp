// What Live mode's device callback costs beyond the render loop. The heavy sequenced patch plays
// through LiveStream over a device whose callback the benchmark makes, one period at a time
// (BM_LiveCallback, at the periods a JACK server is run with and one at 48000 Hz, where the
// callback resamples), and the same patch is rendered by the render loop alone in whole buffers
// (BM_RenderLoop). Both report ns/sample of engine output; the difference is the callback's own
// share: cutting chunks at period edges, the window notes and sequencer requests it looks at,
// the step LED, the recorder hand-over and (at 48000 Hz) the conversion.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "audio/LiveStream.h"
#include "bench/BenchDevice.h"
#include "bench/HeavyPatch.h"

namespace korvane {
namespace {

void BM_RenderLoop(benchmark::State& state) {
    PatchedVoice voice(BenchPatch::kHeavySequenced);
    std::vector<uint8_t> bytes(2 * kBufferSamples);
    WaveHdr hdr{bytes.data(), static_cast<uint32_t>(bytes.size()), 0};
    bool more = false;
    for (int i = 0; i < 100; ++i) voice.engine->MMWaveOut1BufferLoad(hdr, more);
    for (auto _ : state) {
        voice.engine->MMWaveOut1BufferLoad(hdr, more);
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
    const double samples = static_cast<double>(state.iterations()) * kBufferSamples;
    state.counters["ns/sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// range(0): the device's period in frames; range(1): its rate.
void BM_LiveCallback(benchmark::State& state) {
    const auto period = static_cast<size_t>(state.range(0));
    const auto rate = static_cast<double>(state.range(1));
    PatchedVoice voice(BenchPatch::kHeavySequenced);
    auto owned = std::make_unique<BenchDevice>(rate);
    BenchDevice& device = *owned;
    LiveStream stream(*voice.engine, std::move(owned));
    stream.Open();
    stream.Start();
    // Past the first notes; the sequencer must be sounding, or only silence would be timed.
    bool sounding = false;
    for (int i = 0; i < 400; ++i) {
        device.callback(period);
        for (size_t f = 0; f < period && rate == kEngineRate; ++f) sounding |= device.samples()[f] != 0;
    }
    if (rate == kEngineRate && !sounding) state.SkipWithError("the sequencer played nothing");
    for (auto _ : state) {
        device.callback(period);
        benchmark::ClobberMemory();
    }
    stream.Stop();
    // Engine samples rendered: at another rate the callback asks for frames of that rate.
    const double samples = static_cast<double>(state.iterations()) * static_cast<double>(period) * kEngineRate / rate;
    state.counters["ns/sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_RenderLoop);
BENCHMARK(BM_LiveCallback)->Args({64, 44100})->Args({256, 44100})->Args({441, 44100})->Args({480, 48000});

}  // namespace korvane

BENCHMARK_MAIN();
