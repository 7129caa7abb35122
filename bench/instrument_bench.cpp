// Seconds of audio the whole instrument renders per second of CPU: the render loop with the
// step sequencer ticking in it, as the offline renderer and the output stream run it.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/Instrument.h"
#include "audio/OfflineOutput.h"
#include "bench/HeavyPatch.h"

namespace korvane {
namespace {

class NoDialog final : public FileDialog {
public:
    std::optional<std::string> run(const DialogSetup&) override { return std::nullopt; }
};

// Tempo 280 (a step every 2381 samples), two phrases of sixteen different steps, some stretched
// and some silent, one in Random and one in Alternate, chaining into each other.
void makeBusySequence(Instrument& k) {
    SeqData& d = k.store.ui();
    for (int p = 0; p < 2; ++p) {
        for (int s = 0; s < kSteps; ++s) {
            d.SeqNote[p][s] = 1 + (7 * s + 3 * p) % 37;
            d.SeqOctave[p][s] = 1 + (s + p) % 5;
            d.SeqStretch[p][s] = s % 5 == 0;
            d.SeqPlay[p][s] = s % 7 != 6;
        }
        d.PhraseGate[p] = 12000 + 9000 * p;
        d.PhraseForward[p] = 0;
    }
    d.PhraseRandom[0] = 1;
    d.PhraseAlternate[1] = 1;
    k.Form3.SeqInit();
    k.Form3.MMLedspin1.setValue(280);
}

void BM_Instrument(benchmark::State& state) {
    const bool heavy = state.range(0) != 0;
    NoDialog dialog;
    auto k =
        std::make_unique<Instrument>([](Engine& e) { return std::make_unique<OfflineOutput>(e); }, dialog);
    if (heavy) {
        applyHeavyPatch(k->positions, k->engine);
        makeBusySequence(*k);
    }
    k->Form1.LEDButton4.click();                  // Play
    if (heavy) k->Form3.phraseButton(2).click();  // queued: the phrases chain

    std::vector<uint8_t> bytes(2 * kBufferSamples);
    WaveHdr hdr;
    hdr.lpData = bytes.data();
    hdr.dwBufferLength = static_cast<uint32_t>(bytes.size());
    int64_t samples = 0;
    for (auto _ : state) {
        bool more = true;
        k->engine.MMWaveOut1BufferLoad(hdr, more);
        k->Form3.poll();
        benchmark::DoNotOptimize(bytes.data());
        samples += kBufferSamples;
    }
    state.counters["audio_s_per_cpu_s"] =
        benchmark::Counter(static_cast<double>(samples) / kSampleRate, benchmark::Counter::kIsRate);
    // Seconds per sample, shown by the library in its own time unit (ns).
    state.counters["time_per_sample"] = benchmark::Counter(
        static_cast<double>(samples), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Instrument)->Arg(0)->Arg(1)->ArgNames({"heavy"});

}  // namespace
}  // namespace korvane

BENCHMARK_MAIN();
