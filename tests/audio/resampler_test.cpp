#include "audio/Resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <stdexcept>
#include <vector>

#include "audio/PolyphaseResampler.h"

namespace korvane {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Streams a signal through in 441-frame pieces, as the output stream does.
std::vector<float> convert(Resampler& r, const std::vector<float>& in) {
    std::vector<float> out;
    std::vector<float> piece(r.maxOutput(441));
    for (size_t at = 0; at < in.size(); at += 441) {
        const size_t n = std::min<size_t>(441, in.size() - at);
        size_t taken = 0;
        const size_t got = r.process(in.data() + at, n, piece.data(), piece.size(), &taken);
        EXPECT_EQ(taken, n);
        out.insert(out.end(), piece.begin(), piece.begin() + static_cast<long>(got));
    }
    return out;
}

std::vector<float> sine(double hz, double rate, size_t frames, double amplitude = 0.5) {
    std::vector<float> s(frames);
    for (size_t i = 0; i < frames; ++i) s[i] = static_cast<float>(amplitude * std::sin(2 * kPi * hz * i / rate));
    return s;
}

// Rising zero crossings, at fractional frame positions, from frame `from` on.
std::vector<double> risingCrossings(const std::vector<float>& s, size_t from) {
    std::vector<double> at;
    for (size_t k = from; k + 1 < s.size(); ++k)
        if (s[k] <= 0 && s[k + 1] > 0) at.push_back(k + s[k] / (s[k] - s[k + 1]));
    return at;
}

TEST(Resampler, KeepsThePitchAndLevelEitherWay) {
    struct Case {
        double inRate, outRate;
    };
    // The last pair is no small fraction: it goes through the general converter.
    for (const Case c : {Case{44100, 48000}, Case{48000, 44100}, Case{44100, 96000}, Case{44100, 44101}}) {
        SCOPED_TRACE(c.outRate);
        Resampler r(c.inRate, c.outRate);
        const std::vector<float> out = convert(r, sine(440, c.inRate, 2 * static_cast<size_t>(c.inRate)));
        ASSERT_GT(out.size(), static_cast<size_t>(1.9 * c.outRate));
        const std::vector<double> x = risingCrossings(out, static_cast<size_t>(0.1 * c.outRate));
        ASSERT_GT(x.size(), 100u);
        const double hz = (x.size() - 1) * c.outRate / (x.back() - x.front());
        EXPECT_NEAR(hz, 440.0, 0.01);
        float peak = 0;
        for (size_t k = out.size() / 2; k < out.size(); ++k) peak = std::max(peak, std::fabs(out[k]));
        EXPECT_NEAR(peak, 0.5, 0.005);
    }
}

TEST(Resampler, PrimedDelayIsTheReportedLatency) {
    Resampler r(44100, 48000);
    r.prime(441);
    const double reported = r.latencyFrames();
    EXPECT_GT(reported, 0);
    // A 20 Hz sine starting at phase 0: its second rising crossing is one period after the start,
    // so it lies at the delay plus 2400 output frames.
    const std::vector<float> out = convert(r, sine(20, 44100, 44100));
    const std::vector<double> x = risingCrossings(out, 1500);
    ASSERT_FALSE(x.empty());
    EXPECT_NEAR(x.front() - 2400, reported, 1.0);
}

TEST(Resampler, NarrowRoomTakesOnlyPartAndKeepsTheRest) {
    Resampler wide(44100, 48000), narrow(44100, 48000);
    const std::vector<float> in = sine(1000, 44100, 44100);
    const std::vector<float> expected = convert(wide, in);
    std::vector<float> got;
    float piece[40];
    for (size_t at = 0; at < in.size();) {
        size_t taken = 0;
        const size_t n = narrow.process(in.data() + at, std::min<size_t>(441, in.size() - at), piece, 40, &taken);
        got.insert(got.end(), piece, piece + n);
        at += taken;
    }
    ASSERT_GE(got.size(), expected.size() - 1100);
    for (size_t k = 0; k < std::min(got.size(), expected.size()); ++k) ASSERT_EQ(got[k], expected[k]) << k;
}

TEST(Resampler, RefusesRatesItCannotServe) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const auto& [in, out] : {std::pair{0.0, 48000.0}, {44100.0, -1.0}, {nan, 48000.0}, {44100.0, inf},
                                  {100.0, 44100.0 * 10}, {44100.0 * 10, 100.0}}) {
        EXPECT_THROW(Resampler(in, out), std::invalid_argument) << in << " -> " << out;
    }
}

TEST(Resampler, ResetStartsAFreshSignal) {
    Resampler a(44100, 48000), b(44100, 48000);
    convert(a, sine(300, 44100, 5000));
    a.reset();
    const std::vector<float> in = sine(700, 44100, 8820);
    EXPECT_EQ(convert(a, in), convert(b, in));
}

// The level of one frequency in a signal, through a Blackman-Harris window (its side lobes lie
// far below the levels measured here), relative to a full-scale sine.
double levelAt(const std::vector<float>& s, size_t from, double hz, double rate) {
    const size_t n = s.size() - from;
    std::complex<double> acc = 0;
    double gain = 0;
    for (size_t k = 0; k < n; ++k) {
        const double x = 2 * kPi * static_cast<double>(k) / static_cast<double>(n - 1);
        const double w = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        acc += w * static_cast<double>(s[from + k]) * std::polar(1.0, -2 * kPi * hz * static_cast<double>(k) / rate);
        gain += w;
    }
    return 2 * std::abs(acc) / gain;
}

double dB(double level) { return 20 * std::log10(level); }

// What folds back into the pass band (images of a tone when raising the rate, its alias when
// lowering it) is held at least 94 dB down, and the tone itself keeps its level.
TEST(PolyphaseResampler, HoldsWhatFoldsBackIntoThePassBandDown) {
    struct Case {
        double inRate, outRate, tone, unwanted;
    };
    const Case cases[] = {
        {44100, 48000, 1000, 48000 - (44100 - 1000)},    // the image, folded at 48000
        {44100, 48000, 15940, 48000 - (44100 - 15940)},  // ... landing at the edge of the pass band
        {44100, 96000, 1000, 44100 - 1000},              // the image, where it stays
        {44100, 96000, 19000, 44100 - 19000},
        {44100, 32000, 20000, 32000 - 20000},            // the alias of a tone above 16000
        {44100, 22050, 15000, 22050 - 15000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.inRate) + " -> " + std::to_string(c.outRate) + ", " + std::to_string(c.tone));
        ASSERT_TRUE(PolyphaseResampler::serves(c.inRate, c.outRate));
        Resampler r(c.inRate, c.outRate);
        const std::vector<float> out = convert(r, sine(c.tone, c.inRate, static_cast<size_t>(c.inRate), 1.0));
        const auto settled = static_cast<size_t>(0.05 * c.outRate);
        EXPECT_LT(dB(levelAt(out, settled, c.unwanted, c.outRate)), -94.0);
        const bool passes = c.tone < 0.45 * std::min(c.inRate, c.outRate);
        if (passes) {
            EXPECT_NEAR(dB(levelAt(out, settled, c.tone, c.outRate)), 0.0, 0.001);
        }
    }
}

TEST(PolyphaseResampler, GivesTheExactRatioOfFramesAndNeverDrifts) {
    // 100 seconds in 441-frame pieces: not one frame more or less than the ratio.
    Resampler r(44100, 48000);
    std::vector<float> in(441, 0.25f), out(r.maxOutput(441));
    size_t total = 0;
    for (int i = 0; i < 10000; ++i) total += r.process(in.data(), in.size(), out.data(), out.size());
    EXPECT_EQ(total, 4'800'000u);
}

TEST(PolyphaseResampler, PlainAndVectorUnitsAgree) {
    // Machines without AVX2 take the plain path; it must sound the same, up to the rounding
    // of a multiply-add done in one step or two.
    for (const auto& [in, out] : {std::pair{44100.0, 48000.0}, {44100.0, 96000.0}, {48000.0, 44100.0}}) {
        SCOPED_TRACE(std::to_string(in) + " -> " + std::to_string(out));
        PolyphaseResampler vector(in, out), plain(in, out, PolyphaseResampler::Units::Plain);
        const std::vector<float> s = sine(3000, in, 4410);
        std::vector<float> a(vector.maxOutput(s.size())), b(a.size());
        size_t ta = 0, tb = 0;
        const size_t na = vector.process(s.data(), s.size(), a.data(), a.size(), &ta);
        const size_t nb = plain.process(s.data(), s.size(), b.data(), b.size(), &tb);
        ASSERT_EQ(na, nb);
        ASSERT_GT(na, 4000u);
        for (size_t k = 0; k < na; ++k) ASSERT_NEAR(a[k], b[k], 1e-6) << k;
    }
}

}  // namespace
}  // namespace korvane
