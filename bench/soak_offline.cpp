// korvane-soak-offline: a long offline render of a heavy state, checked as it goes and rendered
// twice.
//
//   korvane-soak-offline [--minutes M] [--keep DIR]
//
// It sets up a heavy state through the panel and the sequencer (every modulation route, high
// resonance, distortion, delay feedback, all four directions over sixteen phrases of different
// lengths) and saves it as heavy.kvb, and writes an events file of phrase changes, knob turns,
// selector changes and MIDI notes over the whole length. Then it renders:
//   1. itself, buffer by buffer, as korvane-render does, checking every buffer: each sample in
//      -32767..32767, the filter's stages and the oscillator frequencies finite; and every
//      minute: not silent;
//   2. with korvane-render's own code (renderOffline) from the two files into a WAV file.
// Both must give the same bytes. Exit status 0 when every check held, 1 otherwise.
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Instrument.h"
#include "audio/OfflineOutput.h"
#include "tools/EventsFile.h"
#include "tools/OfflineRender.h"

using namespace korvane;

namespace {

// Samples in one minute: --minutes is turned into samples with it, and the silence check takes its
// RMS over this span.
constexpr int64_t kMinute = 60LL * kSampleRate;

// Answers the file dialog without a user, so that SaveState and LoadState can run unattended. The
// path has to be set before either is called; until then an empty string is returned, not nullopt.
class GivenFile final : public FileDialog {
public:
    std::optional<std::string> run(const DialogSetup&) override { return path; }
    std::string path;
};

// The dialog goes in by reference and both callers set its path only after this returns, so it has
// to be declared before the instrument and outlive it.
std::unique_ptr<Instrument> startUp(FileDialog& dialog) {
    return std::make_unique<Instrument>([](Engine& e) { return std::make_unique<OfflineOutput>(e); }, dialog);
}

// The heavy state, set as the user sets it, saved to path.
bool writeHeavyState(const std::string& path) {
    GivenFile dialog;
    auto k = startUp(dialog);
    // Pairs of knob number and value, set through the wheels themselves.
    static constexpr int kKnobs[][2] = {
        {29, 2},     {30, 1},     {4, 1},      {5, 7},      {7, 12000},  {8, 9000},   {36, 127},
        {35, 300},   {37, 511},   {38, 100},   {9, 14000},  {10, 20000}, {31, 6000},  {39, 40},
        {11, 1200},  {12, 2000},  {13, 20000}, {14, 2500},  {15, 800},   {16, 2200},  {17, 8000},
        {18, 2600},  {32, 1},     {19, 100},   {20, 930},   {21, 32},    {22, 64},    {40, 48},
        {33, 1},     {23, 1200},  {34, 4},     {24, 800},   {42, 500},   {26, 9000},  {27, 21000},
        {28, 6000},  {25, 26000}, {41, 2000},  {3, -17},    {6, 23},
    };
    for (const auto& [n, v] : kKnobs) k->Form1.MMWheel(n).setValue(v);
    k->Form1.LEDButton2.click();   // sync
    k->Form1.LEDButton17.click();  // LFO 1 retrigger
    const int sources[] = {3, 1, 10, 4, 7, 2};
    for (int row = 1; row <= 6; ++row) k->Form1.comboBox(row).choose(sources[row - 1]);
    k->Form1.comboBox(8).choose(4);

    SeqData& d = k->store.ui();
    d.SeqTempo = 190;
    for (int p = 0; p < kPhrases; ++p) {
        // 5 and 16 share no factor, so sixteen phrases get sixteen different lengths from 1 to 16:
        // phrases 0, 1, 2, 3 and 4 have 1, 6, 11, 16 and 5 steps.
        d.PhraseSteps[p] = 1 + (p * 5) % 16;
        // Phrases 4, 9 and 14 get 32768; the others climb from 1 at phrase 0 to 30001 at phrase
        // 15.
        d.PhraseGate[p] = p % 5 == 4 ? 32768 : 1 + p * 2000;
        // p % 4 gives each phrase one of the four directions. Phrases 3 and 10 (p % 7 == 3) get
        // Forward and Alternate as well, so phrase 3 holds them together with Random and phrase 10
        // together with Reverse.
        d.PhraseForward[p] = p % 4 == 0 || p % 7 == 3;
        d.PhraseAlternate[p] = p % 4 == 1 || p % 7 == 3;
        d.PhraseReverse[p] = p % 4 == 2;
        d.PhraseRandom[p] = p % 4 == 3;
        for (int s = 0; s < kSteps; ++s) {
            d.SeqNote[p][s] = 1 + (p * 7 + s * 11) % 37;
            d.SeqOctave[p][s] = 1 + (p + s) % 5;
            // Off where (p + s) is a multiple of 5, which are the same steps that get octave 1
            // above. Phrase 0 is one step long and that step is off.
            d.SeqPlay[p][s] = (p + s) % 5 != 0;
            d.SeqStretch[p][s] = (p * 3 + s) % 7 == 0;
        }
    }
    // SaveState asks the dialog for its file, so the path must be in place first.
    dialog.path = path;
    return k->Form5.SaveState() == SaveResult::kSaved;
}

// Timed actions over the whole length from a fixed generator.
bool writeEvents(const std::string& path, int64_t samples) {
    std::ofstream out(path);
    // The fixed seed gives the same events on every run. The length only decides where the list
    // stops, so a shorter run's events are the beginning of a longer run's.
    uint32_t s = 20261222;
    // Returns 0..n-1 by scaling the whole 32-bit state, so the result comes from its high bits,
    // which in a generator of this kind vary better than the low ones. A state of 2^31 with n = 10
    // gives 5.
    auto next = [&s](uint32_t n) {
        s = s * 1664525u + 1013904223u;
        return static_cast<uint32_t>((static_cast<uint64_t>(s) * n) >> 32);
    };
    // Knobs the player turns while it plays, each over its whole range.
    static constexpr int kTurned[][3] = {
        {19, 1, 999}, {20, 700, 950}, {21, 0, 64},  {23, 0, 2000}, {24, 0, 2000}, {35, 0, 511}, {37, 0, 511},
        {36, 0, 127}, {40, 0, 127},   {42, 0, 500}, {26, 0, 22000}, {27, 0, 22000}, {28, 0, 32768},
        {41, 1, 4400}, {7, 327, 29491}, {3, -50, 50},
    };
    constexpr int kTurnedCount = sizeof kTurned / sizeof kTurned[0];
    out << "# korvane-soak-offline: phrase changes, knob turns, selectors and MIDI notes\n";
    int note = 60;
    // Events lie 1000 to 20999 samples apart and their times strictly rise. A length of 1000
    // samples or less gets none.
    for (int64_t at = 1000; at < samples; at += 1000 + next(20000)) {
        // Out of ten draws on average: two phrase changes, three knob turns, one selector, one
        // switch and three MIDI messages (7, 8 and 9 reach the default).
        switch (next(10)) {
            case 0:
            case 1:
                out << at << " phrase " << 1 + next(16) << "\n";
                break;
            case 2:
            case 3:
            case 4: {
                const auto& k = kTurned[next(kTurnedCount)];
                // The + 1 makes the highest value reachable: for {3, -50, 50} next(101) gives
                // 0..100, hence -50..50. The cast to int matters, as adding -50 to an unsigned
                // number would wrap round.
                out << at << " knob " << k[0] << " " << k[1] + static_cast<int>(next(k[2] - k[1] + 1)) << "\n";
                break;
            }
            case 5: {
                // Draws 1..7, with 7 written as selector 8. Selectors 1 to 6 take choices 0..11,
                // selector 8 takes 0..5.
                const int row = 1 + static_cast<int>(next(7));
                out << at << " select " << (row == 7 ? 8 : row) << " " << next(row == 7 ? 6 : 12) << "\n";
                break;
            }
            case 6:
                out << at << " switch " << (next(2) ? 17 : 23) << "\n";
                break;
            default: {
                char line[64];
                const uint32_t kind = next(4);
                // Half of the messages are note-ons, for notes 24..107. The velocity starts at 1
                // because MIDI reads a note-on with velocity 0 as a note-off.
                if (kind < 2) {
                    note = 24 + static_cast<int>(next(84));
                    // The note is kept for a later note-off, which releases just the latest one. A
                    // note-on that follows another without a note-off between them leaves the
                    // earlier key held.
                    std::snprintf(line, sizeof line, "%lld 90 %02X %02X\n", static_cast<long long>(at), note,
                                  1 + next(127));
                } else if (kind == 2) {
                    std::snprintf(line, sizeof line, "%lld 80 %02X 40\n", static_cast<long long>(at), note);
                } else {
                    std::snprintf(line, sizeof line, "%lld B0 07 %02X\n", static_cast<long long>(at), next(128));
                }
                out << line;
            }
        }
    }
    // Flushing first brings out errors still hidden in the buffer. A file that would not open also
    // ends up here as false, since the writes to it did nothing.
    return static_cast<bool>(out.flush());
}

// A running hash: how the bytes are cut into calls of add makes no difference. This is what lets
// the render hash buffer by buffer and hashWavData in larger chunks and still compare.
struct Fnv {
    uint64_t h = 1469598103934665603ull;
    void add(const uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    }
};

// User plus system time of the whole process, all threads included. Only differences between two
// calls are of use.
double cpuSeconds() {
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

struct Report {
    uint64_t hash = 0;
    int64_t samples = 0, clipped = 0, phraseChanges = 0;
    int minSample = 0, maxSample = 0;
    // Starts above any RMS that 16-bit samples can have, so the first minute checked replaces it.
    double quietestMinuteRms = 1e9;
    std::vector<std::string> faults;
};

// Renders whole buffers until at least the given number of samples is reached, so r.samples may
// end above it. The events must be ordered by buffer.
Report renderChecked(const std::string& state, const std::vector<RenderEvent>& events, int64_t samples) {
    Report r;
    GivenFile dialog;
    auto k = startUp(dialog);
    dialog.path = state;
    k->Form5.LoadState();
    // Play comes after loading, so the sequencer starts on the heavy state.
    k->Form1.LEDButton4.click();  // Play

    std::vector<uint8_t> bytes(2 * kBufferSamples);
    WaveHdr hdr{bytes.data(), static_cast<uint32_t>(bytes.size()), 0};
    Fnv fnv;
    size_t next = 0;
    double minuteSquares = 0;
    int32_t phrase = k->store.CurPhrase;
    for (int64_t buffer = 0; r.samples < samples; ++buffer) {
        // Takes the events that fall inside this buffer and applies them before it is rendered. An
        // event of an earlier buffer found here would never match again and would hold back all
        // those behind it.
        for (; next < events.size() && events[next].sample / kBufferSamples == buffer; ++next)
            applyRenderEvent(k->control, events[next]);
        bool more = true;
        k->engine.MMWaveOut1BufferLoad(hdr, more);
        k->Form3.poll();
        fnv.add(bytes.data(), bytes.size());
        for (int i = 0; i < kBufferSamples; ++i) {
            // Low byte first; the cast restores the sign. Bytes 01 80 make 0x8001, which is -32767
            // and still allowed, while 00 80 make -32768, the one 16-bit value the range check
            // reports.
            const int v = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
            if (v < -32767 || v > 32767)
                r.faults.push_back("sample " + std::to_string(r.samples + i) + " out of range: " + std::to_string(v));
            r.minSample = std::min(r.minSample, v);
            r.maxSample = std::max(r.maxSample, v);
            if (v == 32767 || v == -32767) ++r.clipped;
            minuteSquares += static_cast<double>(v) * v;
        }
        const Engine& e = k->engine;
        const LowPassFilter& f = e.filter;
        // A 16-bit sample cannot hold a NaN or an infinity, so the voice's own values are looked
        // at, once after each buffer.
        if (!std::isfinite(f.FilterStage1) || !std::isfinite(f.FilterStage2) || !std::isfinite(f.FilterStage3) ||
            !std::isfinite(f.FilterStage4) || !std::isfinite(e.Osc1Freq) || !std::isfinite(e.Osc2Freq) ||
            !std::isfinite(e.VolEnvLevel) || !std::isfinite(e.FiltEnvLevel))
            r.faults.push_back("buffer " + std::to_string(buffer) + ": a voice value is not finite");
        // Compared once per buffer, so a change there and back within one buffer is not counted.
        if (k->store.CurPhrase != phrase) ++r.phraseChanges;
        phrase = k->store.CurPhrase;
        r.samples += kBufferSamples;
        // A full minute is seen only when a buffer ends exactly on it, so kBufferSamples has to
        // divide kMinute. The last, shorter stretch is checked too: after 1.5 minutes the second
        // RMS covers half a minute.
        if (r.samples % kMinute == 0 || r.samples >= samples) {
            const double span = static_cast<double>(r.samples % kMinute == 0 ? kMinute : r.samples % kMinute);
            const double rms = std::sqrt(minuteSquares / span);
            r.quietestMinuteRms = std::min(r.quietestMinuteRms, rms);
            if (rms < 10) r.faults.push_back("minute " + std::to_string(r.samples / kMinute) + " is silent");
            minuteSquares = 0;
        }
        // Ends a hopeless run early. The hash then covers only part of the sound, so main's
        // comparison with the full WAV file will normally fail as well.
        if (r.faults.size() > 20) break;
    }
    r.hash = fnv.h;
    return r;
}

// The data chunk of a WAV file korvane-render wrote, hashed as the samples were above.
bool hashWavData(const std::string& path, uint64_t& hash) {
    std::ifstream in(path, std::ios::binary);
    // 46 bytes are the RIFF header (12), a format chunk with an 18-byte body (26) and the data
    // chunk's name and size (8). The size is therefore at offset 42, and it is copied as it
    // stands, which needs a little-endian machine.
    std::vector<char> header(46);
    if (!in.read(header.data(), 46)) return false;
    uint32_t n = 0;
    std::memcpy(&n, header.data() + 42, 4);
    Fnv fnv;
    std::vector<char> chunk(1 << 20);
    for (uint32_t left = n; left > 0;) {
        const uint32_t take = std::min<uint32_t>(left, static_cast<uint32_t>(chunk.size()));
        if (!in.read(chunk.data(), take)) return false;
        fnv.add(reinterpret_cast<const uint8_t*>(chunk.data()), take);
        left -= take;
    }
    hash = fnv.h;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    double minutes = 60;
    std::string keep;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--minutes") == 0 && i + 1 < argc) {
            minutes = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc) {
            keep = argv[++i];
        } else {
            std::fprintf(stderr, "usage: korvane-soak-offline [--minutes M] [--keep DIR]\n");
            return 2;
        }
    }
    // Written as a negated range so that a NaN is refused too. Text that is not a number becomes 0
    // in atof and is refused here.
    if (!(minutes > 0 && minutes <= 600)) {
        std::fprintf(stderr, "korvane-soak-offline: --minutes must be above 0 and at most 600\n");
        return 2;
    }
    const int64_t samples = static_cast<int64_t>(minutes * static_cast<double>(kMinute));

    // A writable array, because mkdtemp puts the folder's real name over the X's.
    char tmpl[] = "/tmp/korvane-soak-XXXXXX";
    const std::string dir = keep.empty() ? std::string(::mkdtemp(tmpl) ? tmpl : "/tmp") : keep;
    if (!keep.empty()) std::filesystem::create_directories(dir);
    const std::string state = dir + "/heavy.kvb", eventsPath = dir + "/events.txt", wav = dir + "/render.wav";
    if (!writeHeavyState(state) || !writeEvents(eventsPath, samples)) {
        std::fprintf(stderr, "korvane-soak-offline: cannot write the files into %s\n", dir.c_str());
        return 1;
    }
    // Reads the events back from the file, so the checked render gets them through the parser and
    // not from the generator directly.
    std::ifstream eventsIn(eventsPath);
    EventsParseResult parsed = parseEvents(eventsIn);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "korvane-soak-offline: events: %s\n", parsed.error.c_str());
        return 1;
    }
    // Gives renderChecked the order it relies on. Being stable, it leaves events of the same
    // buffer in the order of the file.
    std::stable_sort(parsed.events.begin(), parsed.events.end(), [](const RenderEvent& a, const RenderEvent& b) {
        return a.sample / kBufferSamples < b.sample / kBufferSamples;
    });

    const double t0 = cpuSeconds();
    const Report r = renderChecked(state, parsed.events, samples);
    const double t1 = cpuSeconds();
    RenderOptions opt;
    opt.state = state;
    opt.events = eventsPath;
    opt.samples = samples;
    opt.out = wav;
    const std::string renderError = renderOffline(opt);
    uint64_t renderHash = 0;
    const bool rendered = renderError.empty() && hashWavData(wav, renderHash);
    // The second time also includes reading the WAV file back and hashing it.
    const double t2 = cpuSeconds();
    if (keep.empty()) std::filesystem::remove_all(dir);

    std::printf("rendered %.1f min (%lld samples) of the heavy state with %zu events, twice\n", minutes,
                static_cast<long long>(r.samples), parsed.events.size());
    std::printf("  samples %d .. %d, %.2f%% at full scale, quietest minute RMS %.0f, %lld phrase changes\n",
                r.minSample, r.maxSample, 100.0 * static_cast<double>(r.clipped) / static_cast<double>(r.samples),
                r.quietestMinuteRms, static_cast<long long>(r.phraseChanges));
    std::printf("  checked render %.1f s CPU, korvane-render %.1f s CPU; hash %016llx\n", t1 - t0, t2 - t1,
                static_cast<unsigned long long>(r.hash));
    bool ok = r.faults.empty();
    for (const auto& f : r.faults) std::printf("FAULT: %s\n", f.c_str());
    if (!renderError.empty()) {
        std::printf("FAULT: korvane-render: %s\n", renderError.c_str());
        ok = false;
    } else if (!rendered || renderHash != r.hash) {
        std::printf("FAULT: korvane-render gave other bytes (hash %016llx)\n",
                    static_cast<unsigned long long>(renderHash));
        ok = false;
    }
    std::printf(ok ? "soak: OK\n" : "soak: FAILED\n");
    return ok ? 0 : 1;
}
