// At host rates other than 44100 the engine still runs at 44100 and the resampler converts:
// the pitch is kept and the delay it adds is the one the latency port reports.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

#include "tests/plugin/DirectPlugin.h"
#include "tests/plugin/PluginRig.h"

using namespace korvane::test;

namespace {

constexpr double kTwoPi = 6.283185307179586;

// A4 (MIDI note 69, 440 Hz with the default tuning) on sine oscillators, from frame `at` on.
std::vector<float> tone(double rate, double seconds, int64_t at, float* latency = nullptr) {
    Lv2Instance in(rate);
    EXPECT_TRUE(in.ok());
    in.control("seq_mode") = 1.0f;
    in.control("osc1_wave") = 4.0f;
    in.control("osc2_wave") = 4.0f;
    const auto out = runPlugin(in, static_cast<int64_t>(seconds * rate), {note(at, 0x90, 69, 100)}, randomBlocks(7, 2048));
    if (latency) *latency = in.latency();
    return out;
}

std::complex<double> bin(const std::vector<float>& s, size_t from, size_t to, double freq, double rate) {
    // A turning phasor, started exactly at `from` and renewed now and then.
    std::complex<double> sum = 0;
    const std::complex<double> step = std::polar(1.0, -kTwoPi * freq / rate);
    std::complex<double> p = std::polar(1.0, -kTwoPi * freq * static_cast<double>(from) / rate);
    for (size_t i = from; i < to; ++i) {
        sum += static_cast<double>(s[i]) * p;
        p *= step;
        if ((i & 4095) == 0) p = std::polar(1.0, -kTwoPi * freq * static_cast<double>(i + 1) / rate);
    }
    return sum;
}

// The frequency of the spectrum's peak near 440 Hz, to 0.01 Hz (a Hann-windowed scan, coarse
// then fine).
double peakFrequency(const std::vector<float>& s, double rate) {
    const size_t from = static_cast<size_t>(0.2 * rate);
    std::vector<float> w(s.begin() + static_cast<ptrdiff_t>(from), s.end());
    for (size_t i = 0; i < w.size(); ++i)
        w[i] *= static_cast<float>(0.5 - 0.5 * std::cos(kTwoPi * static_cast<double>(i) / static_cast<double>(w.size() - 1)));
    auto scan = [&](double lo, double hi, double step) {
        double best = lo, bestMag = -1;
        for (double f = lo; f <= hi; f += step) {
            const double m = std::abs(bin(w, 0, w.size(), f, rate));
            if (m > bestMag) bestMag = m, best = f;
        }
        return best;
    };
    const double coarse = scan(400, 480, 0.5);
    return scan(coarse - 0.5, coarse + 0.5, 0.01);
}

// Where the tone first passes a level, between samples, in frames.
double onset(const std::vector<float>& s, float level) {
    for (size_t i = 1; i < s.size(); ++i)
        if (std::abs(s[i]) >= level) {
            const double a = std::abs(s[i - 1]), b = std::abs(s[i]);
            return static_cast<double>(i - 1) + (level - a) / (b - a);
        }
    return -1;
}

TEST(PluginRateTest, AToneKeepsItsPitchAtEveryHostRate) {
    for (double rate : {44100.0, 48000.0, 88200.0, 96000.0, 192000.0}) {
        const auto out = tone(rate, 3.0, 100);
        EXPECT_NEAR(peakFrequency(out, rate), 440.0, 0.02) << rate << " Hz";
    }
}

TEST(PluginRateTest, TheReportedLatencyIsTheMeasuredDelay) {
    // The engine's own output: the same note at 44100, where nothing is converted.
    float none = -1;
    const int64_t at = 4410;
    const auto ref = tone(44100, 2.0, at, &none);
    EXPECT_EQ(none, 0.0f);
    for (double rate : {48000.0, 96000.0}) {
        float reported = -1;
        // The note at the host frame that maps onto the same engine sample.
        const auto hostAt = static_cast<int64_t>(std::ceil(static_cast<double>(at) * rate / 44100.0));
        const auto out = tone(rate, 2.0, hostAt, &reported);
        ASSERT_GT(reported, 0.0f);
        // Roughly, from the onsets; exactly, from the phase of the steady tone.
        const double coarse = onset(out, 0.05f) - onset(ref, 0.05f) * rate / 44100.0;
        const double w = kTwoPi * 440.0;
        const std::complex<double> x = bin(ref, 44100 / 5, 44100 * 2 - 1000, 440.0, 44100.0);
        const std::complex<double> y = bin(out, static_cast<size_t>(rate / 5), static_cast<size_t>(rate * 2) - 1000, 440.0, rate);
        const double period = rate / 440.0;
        double fine = std::remainder(std::arg(x) - std::arg(y), kTwoPi) * rate / w;
        fine += period * std::round((coarse - fine) / period);
        EXPECT_NEAR(coarse, fine, 2.0) << rate;
        EXPECT_NEAR(reported, fine, 0.5) << rate << " Hz: reported " << reported << ", measured " << fine;
        RecordProperty("latency_" + std::to_string(static_cast<int>(rate)), std::to_string(fine));
    }
}

TEST(PluginRateTest, TheLatencyStaysInItsDeclaredRangeAtEveryRateAccepted) {
    const LilvPlugin* plugin = Lv2World::get().plugin();
    const uint32_t n = lilv_plugin_get_num_ports(plugin);
    std::vector<float> mins(n), maxs(n), defs(n);
    lilv_plugin_get_port_ranges_float(plugin, mins.data(), maxs.data(), defs.data());
    // The usual rates, odd ones, and the highest the plugin takes.
    for (double rate : {22050.0, 32000.0, 48000.0, 96000.0, 192000.0, 384000.0, 768000.0, 1234567.0, 1e7}) {
        korvane::test::DirectPlugin p(rate);
        p.run(64);
        EXPECT_GE(p.latency, mins[2]) << rate;
        EXPECT_LE(p.latency, maxs[2]) << rate;
        RecordProperty("latency_at_" + std::to_string(static_cast<int64_t>(rate)), std::to_string(p.latency));
    }
}

TEST(PluginRateTest, RatesItCannotServeFailToInstantiate) {
    for (double rate : {0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), 44100.0 * 300, 48000.5}) {
        Lv2Instance in(rate);
        EXPECT_FALSE(in.ok()) << rate;
        ASSERT_FALSE(in.log().empty());
        EXPECT_NE(in.log().back().find("cannot run at"), std::string::npos) << in.log().back();
    }
}

}  // namespace
