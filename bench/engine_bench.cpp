// Cost of the render loop per sample, in whole buffers as the output stream asks for them.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "bench/HeavyPatch.h"

// Heap bytes allocated while counting: what one more engine takes (BM_Instances).
namespace {
std::atomic<bool> gCounting{false};
std::atomic<size_t> gCounted{0};
void* counted(size_t n, size_t align) {
    if (gCounting.load(std::memory_order_relaxed)) gCounted.fetch_add(n, std::memory_order_relaxed);
    void* p = align <= alignof(std::max_align_t) ? std::malloc(n ? n : 1)
                                                  : std::aligned_alloc(align, (n + align - 1) / align * align);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
}  // namespace

void* operator new(size_t n) { return counted(n, 0); }
void* operator new(size_t n, std::align_val_t a) { return counted(n, static_cast<size_t>(a)); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }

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
        gCounted = 0;
        gCounting = true;
        auto engine = std::make_unique<Engine>(panel);
        engine->InitGlobal();
        engine->do_sine_table();
        gCounting = false;
        state.counters["engine_KiB"] = static_cast<double>(gCounted) / 1024.0;
        state.counters["beyond_delay_KiB"] = static_cast<double>(gCounted - sizeof(DelayLine)) / 1024.0;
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

BENCHMARK(BM_StartupPatchNote);
BENCHMARK(BM_HeavyPatchNote);
BENCHMARK(BM_HeavySequenced);
BENCHMARK(BM_HeavyPatchMovingKnobs);
BENCHMARK(BM_Instances)->Arg(1)->Arg(8)->Arg(32);

}  // namespace
}  // namespace korvane

BENCHMARK_MAIN();
