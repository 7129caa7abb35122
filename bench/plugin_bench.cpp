// The plugin's run() against the render loop it drives: nanoseconds per sample of a 512-frame
// block at 44100 (run's own work on top of the render loop) and at 48000 (with the resampler),
// the start-up sequence playing, with the start-up and the heavy patch; and instances side by side.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/Instrument.h"
#include "bench/AllocationCount.h"
#include "audio/OfflineOutput.h"
#include "bench/HeavyPatch.h"
#include "plugin/KorvanePlugin.h"

namespace korvane {
namespace {

constexpr int kBlock = 512;

// Answers each dialog request with no file, so the benchmark never waits for a user.
class NoDialog final : public FileDialog {
public:
    std::optional<std::string> run(const DialogSetup&) override { return std::nullopt; }
};

void BM_RenderLoop(benchmark::State& state) {
    // Declared before the instrument, which takes it by reference, so that it is destroyed after
    // it.
    NoDialog dialog;
    auto k = std::make_unique<Instrument>([](Engine& e) { return std::make_unique<OfflineOutput>(e); }, dialog);
    if (state.range(0)) applyHeavyPatch(k->positions, k->engine);
    k->Form1.LEDButton4.click();
    std::vector<int16_t> out(kBlock);
    for (auto _ : state) {
        k->engine.render(out.data(), kBlock);
        // Polled inside the timed loop, so its cost counts towards the baseline.
        k->Form3.poll();
        benchmark::DoNotOptimize(out.data());
    }
    // The inverted rate is seconds per sample: 1000 iterations make 512000 samples, and 0.0512 s
    // of CPU for them gives 1e-7, shown as 100n.
    state.counters["ns/sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PluginRun(benchmark::State& state) {
    const double rate = static_cast<double>(state.range(1));
    KorvanePlugin p(rate);
    std::vector<float> controls;
    for (const ControlPort& c : controlPorts())
        controls.push_back(c.kind == ControlPort::kPlay ? 1.0f : c.kind == ControlPort::kFollow ? 0.0f
                                                                                              : static_cast<float>(c.start));
    // Connected only once the vector is full, since a later push_back could move the floats and
    // leave the ports with dangling pointers.
    for (size_t i = 0; i < controls.size(); ++i) p.connectControl(i, &controls[i]);
    std::vector<float> out(kBlock);
    float latency = 0;
    p.connectOutput(out.data());
    p.connectLatency(&latency);
    p.activate();
    // Set directly on the panel and engine; the connected control values keep their start
    // positions.
    if (state.range(0)) applyHeavyPatch(p.instrument().positions, p.instrument().engine);
    for (auto _ : state) {
        p.beginBlock(kBlock);
        p.endBlock();
        benchmark::DoNotOptimize(out.data());
    }
    // Counts output frames at the host rate: at 48000 a block of 512 lasts as long as about 470
    // samples at 44100.
    state.counters["ns/sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Plugin instances side by side in one host, each with the heavy patch and the start-up sequence
// playing, running a 512-frame block at 44100 in turn: ns per instance and host sample.
// instance_KiB is what one more instance allocates (the tables every instance shares are built
// by the first).
void BM_PluginInstances(benchmark::State& state) {
    struct Instance {
        KorvanePlugin plugin{44100.0};
        std::vector<float> controls, out = std::vector<float>(kBlock);
        float latency = 0;
    };
    auto make = [] {
        auto i = std::make_unique<Instance>();
        for (const ControlPort& c : controlPorts())
            i->controls.push_back(c.kind == ControlPort::kPlay     ? 1.0f
                                  : c.kind == ControlPort::kFollow ? 0.0f
                                                                   : static_cast<float>(c.start));
        for (size_t k = 0; k < i->controls.size(); ++k) i->plugin.connectControl(k, &i->controls[k]);
        i->plugin.connectOutput(i->out.data());
        i->plugin.connectLatency(&i->latency);
        i->plugin.activate();
        applyHeavyPatch(i->plugin.instrument().positions, i->plugin.instrument().engine);
        return i;
    };
    const auto count = static_cast<size_t>(state.range(0));
    std::vector<std::unique_ptr<Instance>> instances;
    for (size_t i = 0; i < count; ++i) instances.push_back(make());
    size_t bytes = 0;
    bench::allocatedBy(make, bytes);
    state.counters["instance_KiB"] = static_cast<double>(bytes) / 1024.0;
    for (auto _ : state) {
        for (auto& i : instances) {
            i->plugin.beginBlock(kBlock);
            i->plugin.endBlock();
            benchmark::DoNotOptimize(i->out.data());
        }
    }
    state.counters["ns/sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBlock * static_cast<double>(count),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_RenderLoop)->ArgName("heavy")->Arg(0)->Arg(1);
BENCHMARK(BM_PluginRun)->ArgNames({"heavy", "rate"})->Args({0, 44100})->Args({1, 44100})->Args({0, 48000})->Args({1, 48000});
BENCHMARK(BM_PluginInstances)->Arg(1)->Arg(8)->Arg(32);

}  // namespace
}  // namespace korvane

BENCHMARK_MAIN();
