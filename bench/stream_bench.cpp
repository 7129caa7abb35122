// What the output stream costs per buffer beyond the render loop itself: the service thread's
// share (waking, the ring, handing the played buffer to the recorder, converting and resampling
// for a device at 48000 Hz) and the device callback's share (copying out of the ring, waking the
// service thread). The render callback is a stand-in that does nothing, so only the stream is
// timed: the CPU time of both threads, in nanoseconds per engine sample. The recorder is the
// real one, writing to a temporary file; its writer thread's disk work is not the stream's.
//
// BM_WakeBaseline is what one semaphore post that wakes a sleeping thread costs, timed the same
// way: the stream pays it once per refill batch (a quarter of the ring).
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <semaphore.h>
#include <time.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <string>
#include <memory>
#include <thread>
#include <vector>

#include "audio/AudioDevice.h"
#include "audio/Resampler.h"
#include "audio/WaveFileRecorder.h"
#include "audio/WaveOut.h"
#include "bench/BenchDevice.h"
#include "bench/HeavyPatch.h"

namespace korvane {
namespace {

int64_t threadCpuNs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The device callback takes about a microsecond, far too short to be preempted: its wall time is
// its CPU time, and the monotonic clock is read without a system call. The thread CPU clock is a
// system call whose cost varies by hundreds of nanoseconds, more than the callback itself.
int64_t wallNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Between two device callbacks a real service thread sleeps 10 ms; here 100 us is enough for it
// to be asleep again when the next one comes.
void letTheServiceThreadSleep() { std::this_thread::sleep_for(std::chrono::microseconds(100)); }

void report(benchmark::State& state, int64_t serviceNs, int64_t deviceNs, double samples) {
    state.counters["service_ns"] = static_cast<double>(serviceNs) / samples;
    state.counters["device_ns"] = static_cast<double>(deviceNs) / samples;
    state.counters["ns_per_sample"] = static_cast<double>(serviceNs + deviceNs) / samples;
}

// The render callback. Without a voice it leaves the buffer as it was, so only the stream is
// timed (the render loop's own cost is measured in korvane_bench); with one, the engine renders
// into it and the time that takes is added up, so the stream can be set against the render loop
// under the same conditions (the same thread, waking as often, its caches as warm).
// It notes the service thread's CPU clock, which the benchmark reads from outside, so the
// service thread pays nothing for being timed.
class BenchRender final : public RenderCallback {
public:
    explicit BenchRender(PatchedVoice* voice = nullptr) : voice_(voice) {}
    void MMWaveOut1BufferLoad(WaveHdr& h, bool& more) override {
        if (voice_ != nullptr) {
            // Far shorter than a time slice: its wall time is its CPU time.
            const int64_t t0 = wallNs();
            voice_->engine->MMWaveOut1BufferLoad(h, more);
            renderNs.fetch_add(wallNs() - t0, std::memory_order_relaxed);
        }
        h.dwBytesRecorded = h.dwBufferLength;
        more = true;
        if (calls.load(std::memory_order_relaxed) == 0) pthread_getcpuclockid(pthread_self(), &serviceClock);
        calls.fetch_add(1, std::memory_order_release);
    }
    void setStreamRunning(bool) override {}
    int64_t serviceCpuNs() const {
        timespec t;
        clock_gettime(serviceClock, &t);
        return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    }
    clockid_t serviceClock{};
    std::atomic<uint64_t> calls{0};
    std::atomic<int64_t> renderNs{0};

private:
    PatchedVoice* voice_;
};

// What reading the clock twice costs, taken off the device callback's time.
int64_t timingOverheadNs() {
    int64_t best = INT64_MAX;
    for (int i = 0; i < 1000; ++i) {
        const int64_t t0 = wallNs();
        best = std::min(best, wallNs() - t0);
    }
    return best;
}

struct StreamTimes {
    int64_t serviceNs = 0, deviceNs = 0, renderNs = 0;
    double samples = 0;
};

// Plays the stream through the bench device, one period per iteration, with the real recorder.
StreamTimes playStream(benchmark::State& state, double rate, uint64_t ring, BenchRender& render) {
    const size_t period = rate == kEngineRate ? 441 : 480;
    const std::string file = "/tmp/korvane_stream_bench_" + std::to_string(getpid()) + ".wav";
    WaveFileRecorder recorder;
    recorder.setFileName(file);
    recorder.setEnabled(true);
    auto d = std::make_unique<BenchDevice>(rate);
    BenchDevice* device = d.get();
    WaveOut stream(render, std::move(d));
    stream.setNumBuffers(static_cast<int32_t>(ring));
    stream.setSink(&recorder);
    stream.Start();
    const uint64_t batch = stream.refillBatch();

    const int64_t overhead = timingOverheadNs();
    StreamTimes t;
    const int64_t firstService = render.serviceCpuNs();
    const int64_t firstRender = render.renderNs.load();
    for (auto _ : state) {
        const int64_t t0 = wallNs();
        device->callback(period);
        t.deviceNs += wallNs() - t0 - overhead;
        // The service thread is done once fewer than a batch of slots are free (at 48000 Hz one
        // callback may finish two buffers, so batches need not start at multiples of the batch).
        while (render.calls.load(std::memory_order_acquire) + batch <= ring + stream.buffersPlayed())
            std::this_thread::yield();
        letTheServiceThreadSleep();
    }
    t.serviceNs = render.serviceCpuNs() - firstService;
    t.renderNs = render.renderNs.load() - firstRender;
    t.samples = static_cast<double>(stream.buffersPlayed()) * 441;
    stream.Close();
    recorder.setFileName("");
    std::remove(file.c_str());
    return t;
}

void BM_StreamOverhead(benchmark::State& state) {
    BenchRender render;
    const StreamTimes t = playStream(state, static_cast<double>(state.range(0)), static_cast<uint64_t>(state.range(1)), render);
    report(state, t.serviceNs, t.deviceNs, t.samples);
}
// At 44100 and 48000 Hz, with the default ring of 60 buffers, a ring of 8 and the smallest, 2.
BENCHMARK(BM_StreamOverhead)
    ->ArgsProduct({{44100, 48000}, {60, 8, 2}})
    ->Iterations(6000)
    ->Unit(benchmark::kMicrosecond);

// The stream with the engine rendering the start-up patch (0) or the heavy sequenced one (1),
// on the default ring: the stream's cost beyond the render loop (service_ns + device_ns, the
// render loop taken off), the render loop's own (render_ns) and the one as a share of the other.
void BM_StreamBesideTheRenderLoop(benchmark::State& state) {
    PatchedVoice voice(state.range(1) == 0 ? BenchPatch::kStartup : BenchPatch::kHeavySequenced);
    BenchRender render(&voice);
    const StreamTimes t = playStream(state, static_cast<double>(state.range(0)), 60, render);
    report(state, t.serviceNs - t.renderNs, t.deviceNs, t.samples);
    state.counters["render_ns"] = static_cast<double>(t.renderNs) / t.samples;
    state.counters["share"] = static_cast<double>(t.serviceNs - t.renderNs + t.deviceNs) / static_cast<double>(t.renderNs);
}
BENCHMARK(BM_StreamBesideTheRenderLoop)
    ->ArgsProduct({{44100, 48000}, {0, 1}})
    ->Iterations(6000)
    ->Unit(benchmark::kMicrosecond);

void BM_WakeBaseline(benchmark::State& state) {
    sem_t wake;
    sem_init(&wake, 0, 0);
    std::atomic<bool> quit{false};
    std::atomic<uint64_t> woken{0};
    std::atomic<int64_t> cpu{0};
    std::thread waiter([&] {
        while (true) {
            sem_wait(&wake);
            if (quit.load()) return;
            cpu.store(threadCpuNs());
            woken.fetch_add(1);
        }
    });
    const int64_t overhead = timingOverheadNs();
    int64_t postNs = 0, waitNs = 0;
    uint64_t n = 0;
    int64_t last = 0;
    for (auto _ : state) {
        const int64_t t0 = wallNs();
        sem_post(&wake);
        postNs += wallNs() - t0 - overhead;
        ++n;
        while (woken.load() < n) std::this_thread::yield();
        letTheServiceThreadSleep();
        const int64_t c = cpu.load();
        if (n > 1) waitNs += c - last;
        last = c;
    }
    quit.store(true);
    sem_post(&wake);
    waiter.join();
    sem_destroy(&wake);
    report(state, waitNs, postNs, static_cast<double>(n) * 441);
}
BENCHMARK(BM_WakeBaseline)->Iterations(5000)->Unit(benchmark::kMicrosecond);

// The resampler alone, on the stream's 441-sample pieces of a sine: how much of the 48000 Hz
// case is libsoxr's own.
void BM_ResamplerAlone(benchmark::State& state) {
    Resampler r(kEngineRate, 48000);
    r.prime(441);
    std::vector<float> in(441);
    for (size_t i = 0; i < in.size(); ++i) in[i] = 0.5f * std::sin(static_cast<float>(i) * 0.0627f);
    std::vector<float> out(r.maxOutput(in.size()));
    for (auto _ : state) benchmark::DoNotOptimize(r.process(in.data(), in.size(), out.data(), out.size()));
    // Seconds of CPU per input sample.
    state.counters["s_per_sample"] =
        benchmark::Counter(441, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ResamplerAlone)->Iterations(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvane

BENCHMARK_MAIN();
