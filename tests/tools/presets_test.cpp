// The factory sounds: the generator makes exactly the committed files, and a second of each,
// rendered as korvane-render renders it, is neither silent nor clipped, and no two are near
// copies of each other.
//  - A patch plays MIDI note 60 from sample 0, released at 0.8 s, with the sequencer in
//    "External (MIDI)" mode; a state plays its own sequence.
//  - Silent: the second's RMS is below 1 % of full scale (328).
//  - Clipped: any sample reaches the output limit, +-32767.
//  - Near copy: the level envelopes (dB of the RMS of twenty 50 ms frames) differ by less than
//    1.5 dB on average AND the spectra differ by less than 3 dB on average. A spectrum is the
//    power of 2048-sample Hann-windowed frames (hop 1024), averaged over the second, summed into
//    third-octave bands from 50 Hz to 16 kHz, in dB relative to its own mean, floored 60 dB
//    below its loudest band; it tells pitch and timbre apart regardless of loudness.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files/PresetBank.h"
#include "tests/TestFiles.h"
#include "tools/OfflineRender.h"

using namespace korvane;
using korvane::testing::readAll;
using korvane::testing::writeText;
namespace fs = std::filesystem;

namespace {

constexpr int kSecond = 44100;
constexpr int kFrames = 20;
constexpr int kFrame = kSecond / kFrames;
constexpr int kFft = 2048;
constexpr int kBands = 25;  // 50 Hz x 2^(k/3), k = 0 .. 25 as the band edges

struct Rendered {
    std::string name;
    std::vector<int16_t> s;
    double level[kFrames];
    double spectrum[kBands];
};

void fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2 * M_PI / static_cast<double>(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wk = 1;
            for (size_t k = 0; k < len / 2; ++k, wk *= w) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

void spectrumOf(const std::vector<int16_t>& s, double (&bands)[kBands]) {
    std::vector<double> power(kFft / 2, 0.0);
    for (size_t start = 0; start + kFft <= s.size(); start += kFft / 2) {
        std::vector<std::complex<double>> a(kFft);
        for (int i = 0; i < kFft; ++i) a[i] = s[start + i] * (0.5 - 0.5 * std::cos(2 * M_PI * i / kFft));
        fft(a);
        for (int k = 0; k < kFft / 2; ++k) power[k] += std::norm(a[k]);
    }
    double top = -1e300, mean = 0;
    for (int b = 0; b < kBands; ++b) {
        const double lo = 50 * std::pow(2.0, b / 3.0), hi = 50 * std::pow(2.0, (b + 1) / 3.0);
        double sum = 1e-9;
        for (int k = 0; k < kFft / 2; ++k) {
            const double f = k * 44100.0 / kFft;
            if (f >= lo && f < hi) sum += power[k];
        }
        bands[b] = 10 * std::log10(sum);
        top = std::max(top, bands[b]);
    }
    for (double& v : bands) v = std::max(v, top - 60);
    for (double v : bands) mean += v / kBands;
    for (double& v : bands) v -= mean;
}

std::vector<int16_t> samplesOf(const korvane::testing::Bytes& wav) {
    std::vector<int16_t> s;
    for (size_t i = 46; i + 1 < wav.size() - 12 && s.size() < kSecond; i += 2)
        s.push_back(static_cast<int16_t>(wav[i] | wav[i + 1] << 8));
    return s;
}

double rms(const int16_t* s, size_t n) {
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(n));
}

// A second of the preset at path, rendered and measured.
Rendered renderPreset(const std::string& name, const std::string& path, bool state) {
    korvane::testing::TempDir tmp;
    writeText(tmp.path("note.txt"), "0 90 3C 64\n35280 80 3C 00\n");
    RenderOptions o;
    if (state) {
        o.state = path;
    } else {
        o.patch = path;
        o.external = true;
        o.events = tmp.path("note.txt");
    }
    o.samples = kSecond;
    o.out = tmp.path("out.wav");
    EXPECT_EQ(renderOffline(o), "") << path;
    Rendered r;
    r.name = name;
    r.s = samplesOf(readAll(o.out));
    EXPECT_EQ(r.s.size(), static_cast<size_t>(kSecond)) << name;
    r.s.resize(kSecond);
    for (int f = 0; f < kFrames; ++f) r.level[f] = 20 * std::log10(rms(r.s.data() + f * kFrame, kFrame) + 1);
    spectrumOf(r.s, r.spectrum);
    return r;
}

struct Distance {
    double envelopes = 0, spectra = 0;  // mean absolute differences, dB
    bool nearCopies() const { return envelopes < 1.5 && spectra < 3; }
};

Distance distance(const Rendered& x, const Rendered& y) {
    Distance d;
    for (int f = 0; f < kFrames; ++f) d.envelopes += std::fabs(x.level[f] - y.level[f]) / kFrames;
    for (int b = 0; b < kBands; ++b) d.spectra += std::fabs(x.spectrum[b] - y.spectrum[b]) / kBands;
    return d;
}

class FactorySounds : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        rendered = new std::vector<Rendered>;
        for (const PresetGroup& g : PresetBank({KORVANE_SOURCE_PRESETS}).groups())
            for (const PresetEntry& e : g.entries)
                rendered->push_back(renderPreset(g.kind + "/" + e.name, e.path, e.state));
    }
    static void TearDownTestSuite() { delete rendered; }
    static std::vector<Rendered>* rendered;
};
std::vector<Rendered>* FactorySounds::rendered = nullptr;

}  // namespace

TEST_F(FactorySounds, TheBankHasEnoughOfEachKind) {
    int patches = 0, states = 0;
    for (const PresetGroup& g : PresetBank({KORVANE_SOURCE_PRESETS}).groups())
        for (const PresetEntry& e : g.entries) (e.state ? states : patches) += 1;
    EXPECT_GE(patches, 24);
    EXPECT_GE(states, 8);
    EXPECT_EQ(rendered->size(), static_cast<size_t>(patches + states));
}

TEST_F(FactorySounds, NoneIsSilentOrClipped) {
    for (const Rendered& r : *rendered) {
        EXPECT_GE(rms(r.s.data(), r.s.size()), 328.0) << r.name << " is silent";
        const auto [lo, hi] = std::minmax_element(r.s.begin(), r.s.end());
        EXPECT_LT(std::max(-static_cast<int>(*lo), static_cast<int>(*hi)), 32767) << r.name << " clips";
    }
}

TEST_F(FactorySounds, NoTwoAreNearCopies) {
    double closest = 1e9;
    std::string pair;
    for (size_t a = 0; a < rendered->size(); ++a) {
        for (size_t b = a + 1; b < rendered->size(); ++b) {
            const Rendered &x = (*rendered)[a], &y = (*rendered)[b];
            const Distance d = distance(x, y);
            EXPECT_FALSE(d.nearCopies())
                << x.name << " and " << y.name << ": " << d.envelopes << " dB, " << d.spectra << " dB";
            // Either figure far enough apart keeps the pair distinct; report the nearest.
            const double score = std::max(d.envelopes / 1.5, d.spectra / 3);
            if (score < closest) {
                closest = score;
                pair = x.name + " and " + y.name + " (envelopes " + std::to_string(d.envelopes) +
                       " dB, spectra " + std::to_string(d.spectra) + " dB apart)";
            }
        }
    }
    RecordProperty("closest", pair);
    std::printf("closest pair: %s\n", pair.c_str());
}

TEST(FactorySoundFiles, ANudgedCopyCountsAsANearCopy) {
    // The same patch with its cut-off two steps up, and with its volume a tenth down.
    korvane::testing::TempDir tmp;
    const std::string original = std::string(KORVANE_SOURCE_PRESETS) + "/bass/acidline.kvp";
    const korvane::testing::Bytes bytes = readAll(original);
    ASSERT_EQ(bytes.size(), 260u);
    auto nudged = [&](size_t slot, int32_t by) {
        korvane::testing::Bytes b = bytes;
        const size_t at = 8 + 4 * (slot - 1);
        const int32_t v = (b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24) + by;
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
        const std::string path = tmp.path("slot" + std::to_string(slot) + ".kvp");
        korvane::testing::writeAll(path, b);
        return renderPreset(path, path, false);
    };
    const Rendered acid = renderPreset("acidline", original, false);
    EXPECT_TRUE(distance(acid, nudged(19, 2)).nearCopies());
    EXPECT_TRUE(distance(acid, nudged(25, -1200)).nearCopies());
    EXPECT_FALSE(distance(acid, nudged(19, 200)).nearCopies()) << "a different cut-off is another sound";
    EXPECT_FALSE(distance(acid, renderPreset("rubber",
                                             std::string(KORVANE_SOURCE_PRESETS) + "/bass/rubber.kvp", false))
                     .nearCopies());
}

TEST(FactorySoundFiles, TheGeneratorMakesExactlyTheCommittedFiles) {
    korvane::testing::TempDir tmp;
    const int status = std::system((std::string(KORVANE_MAKE_PRESETS) + " " + tmp.path("bank")).c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<std::string> made, committed;
    for (const auto& e : fs::recursive_directory_iterator(tmp.path("bank")))
        if (e.is_regular_file()) made.push_back(fs::relative(e.path(), tmp.path("bank")).string());
    for (const auto& e : fs::recursive_directory_iterator(KORVANE_SOURCE_PRESETS))
        if (e.is_regular_file() && e.path().extension() != ".md")
            committed.push_back(fs::relative(e.path(), KORVANE_SOURCE_PRESETS).string());
    std::sort(made.begin(), made.end());
    std::sort(committed.begin(), committed.end());
    ASSERT_EQ(made, committed);
    for (const std::string& f : made)
        EXPECT_EQ(readAll(tmp.path("bank/" + f)), readAll(std::string(KORVANE_SOURCE_PRESETS) + "/" + f))
            << f;
}
