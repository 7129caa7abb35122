// korvane-soak-realtime: the whole instrument played in real time on a JACK server of its own
// (dummy driver) while the user-interface thread plays it hard.
//
//   korvane-soak-realtime [--seconds S]   (default 600)
//
// The sequencer plays a heavy sequence through the output stream (RtAudio on JACK, the default
// ring of 60 buffers). Every few milliseconds, as a user-interface timer would, the window takes
// the tick's changes, and a fixed generator turns knobs over their whole ranges, picks
// selectors, presses switches and phrase buttons and plays MIDI notes; every few seconds a
// patch, sequence or state file is saved, loaded back while playing and saved again.
// Checks: no late buffer, the device played in real time, memory flat after the first tenth of
// the run (the peak is reported), and every saved file gave the same bytes when saved again
// after it was loaded. Exit status 0 when every check held.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/Instrument.h"
#include "audio/JackDevice.h"
#include "audio/WaveOut.h"
#include "tests/support/JackServer.h"

using namespace korvane;

namespace {

class GivenFile final : public FileDialog {
public:
    std::optional<std::string> run(const DialogSetup&) override { return path; }
    std::string path;
};

std::vector<char> bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// Resident memory in KiB.
long residentKiB() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

long peakResidentKiB() {
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 600;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: korvane-soak-realtime [--seconds S]\n");
            return 2;
        }
    }
    if (!(seconds >= 5 && seconds <= 86400)) {
        std::fprintf(stderr, "korvane-soak-realtime: --seconds must be 5 .. 86400\n");
        return 2;
    }

    test::JackServer server;
    if (!server.ok()) {
        std::fprintf(stderr, "korvane-soak-realtime: the JACK dummy server did not start (is jackd2 installed?)\n");
        return 1;
    }
    char tmpl[] = "/tmp/korvane-soak-rt-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) return 1;
    const std::string dir = tmpl;

    GivenFile dialog;
    WaveOut* stream = nullptr;
    auto k = std::make_unique<Instrument>(
        [&](Engine& e) {
            auto s = std::make_unique<WaveOut>(e, std::make_unique<JackDevice>());
            stream = s.get();
            return s;
        },
        dialog);
    // A heavy start: high resonance, distortion, delay feedback, the matrix routed, fast steps,
    // every direction over the first four phrases.
    const int knobs[][2] = {{20, 920}, {42, 400}, {26, 8000}, {27, 20000}, {35, 300}, {36, 100},
                            {37, 511}, {40, 90},  {23, 900},  {24, 1500},  {21, 40},  {10, 15000}};
    for (const auto& [n, v] : knobs) k->Form1.MMWheel(n).setValue(v);
    for (int row = 1; row <= 6; ++row) k->Form1.comboBox(row).choose(row * 2 - 1);
    k->Form3.MMLedspin1.setValue(240);
    SeqData& d = k->store.ui();
    for (int p = 0; p < 4; ++p) {
        d.PhraseSteps[p] = 3 + 4 * p;
        d.PhraseForward[p] = p == 0;
        d.PhraseAlternate[p] = p == 1;
        d.PhraseReverse[p] = p == 2;
        d.PhraseRandom[p] = p == 3;
    }
    k->Form1.LEDButton4.click();  // Play
    if (!stream->running() || std::strcmp(stream->device()->name(), "JACK") != 0) {
        std::fprintf(stderr, "korvane-soak-realtime: the stream did not start on JACK\n");
        return 1;
    }

    uint32_t s = 4242;
    auto next = [&s](uint32_t n) {
        s = s * 1664525u + 1013904223u;
        return static_cast<uint32_t>((static_cast<uint64_t>(s) * n) >> 32);
    };
    std::vector<std::string> faults;
    int actions = 0, saves = 0;
    long rssAtTenth = -1, rssMaxAfter = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const auto end = t0 + std::chrono::duration<double>(seconds);
    auto nextSave = t0 + std::chrono::seconds(3);
    auto nextSample = t0;
    const char* kinds[] = {"kvp", "kvs", "kvb"};
    while (std::chrono::steady_clock::now() < end) {
        const auto now = std::chrono::steady_clock::now();
        k->Form3.poll();
        for (int i = 0; i < 3; ++i, ++actions) {
            switch (next(8)) {
                case 0:
                case 1: {
                    const int n = 1 + static_cast<int>(next(42));
                    RangeControl& knob = k->Form1.MMWheel(n);
                    if (n == 25) break;  // the volume stays up
                    knob.setValue(knob.MinValue() +
                                  static_cast<int32_t>(next(static_cast<uint32_t>(knob.MaxValue() - knob.MinValue() + 1))));
                    break;
                }
                case 2: {
                    const int row = 1 + static_cast<int>(next(7));
                    k->Form1.comboBox(row == 7 ? 8 : row).choose(static_cast<int>(next(row == 7 ? 6 : 12)));
                    break;
                }
                case 3:
                    k->Form3.phraseButton(1 + static_cast<int>(next(16))).click();
                    break;
                case 4:
                    (next(2) ? k->Form1.LEDButton17 : k->Form1.LEDButton23).click();
                    break;
                default:
                    k->midi.DoEvent(next(3) ? 0x90 : 0x80, static_cast<uint8_t>(24 + next(96)),
                                    static_cast<uint8_t>(next(128)));
            }
        }
        if (now >= nextSave) {
            // Saved, loaded back while playing, saved again: the same bytes.
            nextSave = now + std::chrono::seconds(3);
            const char* kind = kinds[saves % 3];
            const std::string first = dir + "/take" + std::to_string(saves) + "." + kind;
            const std::string again = dir + "/again." + kind;
            dialog.path = first;
            const SaveResult saved = saves % 3 == 0   ? k->Form5.SavePatch()
                                     : saves % 3 == 1 ? k->Form5.SaveSeq()
                                                      : k->Form5.SaveState();
            if (saved != SaveResult::kSaved) faults.push_back("could not save " + first);
            if (saves % 3 == 0) k->Form5.LoadPatch();
            if (saves % 3 == 1) k->Form5.LoadSeq();
            if (saves % 3 == 2) k->Form5.LoadState();
            dialog.path = again;
            if (saves % 3 == 0) k->Form5.SavePatch();
            if (saves % 3 == 1) k->Form5.SaveSeq();
            if (saves % 3 == 2) k->Form5.SaveState();
            if (bytesOf(first) != bytesOf(again) || bytesOf(first).empty())
                faults.push_back(first + " did not load back byte-identical");
            std::filesystem::remove(first);
            ++saves;
        }
        if (now >= nextSample) {
            nextSample = now + std::chrono::seconds(1);
            const double elapsed = std::chrono::duration<double>(now - t0).count();
            const long rss = residentKiB();
            if (elapsed >= seconds / 10) {
                if (rssAtTenth < 0) rssAtTenth = rss;
                rssMaxAfter = std::max(rssMaxAfter, rss);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const uint64_t played = stream->buffersPlayed(), late = stream->lateBuffers();
    k->Form1.LEDButton4.click();  // Stop
    k.reset();
    std::filesystem::remove_all(dir);

    const double expected = elapsed * 100;
    if (late != 0) faults.push_back(std::to_string(late) + " late buffers");
    if (static_cast<double>(played) < expected * 0.9)
        faults.push_back("the device played only " + std::to_string(played) + " buffers in " +
                         std::to_string(elapsed) + " s");
    const long growth = rssMaxAfter - rssAtTenth;
    if (growth > 1024) faults.push_back("memory grew by " + std::to_string(growth) + " KiB after the first tenth");

    std::printf("played %.0f s on JACK: %llu buffers, %llu late; %d user actions, %d files saved and loaded back\n",
                elapsed, static_cast<unsigned long long>(played), static_cast<unsigned long long>(late), actions,
                saves);
    std::printf("  memory: %ld KiB resident after the first tenth, at most %ld KiB after it (+%ld); peak %ld KiB\n",
                rssAtTenth, rssMaxAfter, growth, std::max(peakResidentKiB(), rssMaxAfter));
    for (const auto& f : faults) std::printf("FAULT: %s\n", f.c_str());
    std::printf(faults.empty() ? "soak: OK\n" : "soak: FAILED\n");
    return faults.empty() ? 0 : 1;
}
