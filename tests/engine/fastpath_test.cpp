// The double-precision paths of the render loop against their extended definitions: over
// every input where the domain is small, over large random and adversarial samples where it
// is not (the error bounds the paths rely on are argued where they are defined).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/Envelope.h"
#include "engine/FastMath.h"
#include "engine/Filter.h"
#include "engine/LanePasses.h"
#include "engine/OutputStages.h"
#include "engine/Reference.h"
#include "engine/SampleOps.h"
#include "midi/NoteTable.h"

using namespace korvane;

namespace {

bool sameFloat(float32 a, float32 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The frequencies a note can give: every table entry plus every detune, and 5 Hz.
std::vector<extended> noteFrequencies() {
    const NoteTable table;
    std::vector<extended> out;
    for (int index = 36; index <= 131; ++index)
        for (int detune = -50; detune <= 50; ++detune)
            out.push_back(table.Note2Freq(index, static_cast<float32>(detune * 0.1L), 0.0f).Osc1NoteFreq);
    out.push_back(5.0L);
    return out;
}

// A frequency q x 44100 / 2^30 Hz whose increment lies at distance `offset` from k + 1/2.
extended nearHalf(int64_t k, extended offset) { return (k + 0.5L + offset) * 44100.0L / 1073741824.0L; }

}  // namespace

TEST(PhaseIncrement, EqualsExtendedForEveryNoteOctaveAndSemitone) {
    const std::vector<extended> freqs = noteFrequencies();
    int64_t mismatches = 0;
    for (int octave = -3; octave <= 3; ++octave) {
        const float32 o = std::ldexp(1.0f, octave);
        for (int semitone = -12; semitone <= 12; ++semitone) {
            const auto s = static_cast<float32>(std::exp2(semitone / 12.0L));
            for (extended f : freqs) {
                if (phaseIncrement(f, o, s, 1.0f) != phaseIncrementExtended(f, o, s, 1.0f) &&
                    ++mismatches <= 5)
                    ADD_FAILURE() << static_cast<double>(f) << " " << octave << " " << semitone;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(PhaseIncrement, EqualsExtendedForGlidesFmAndNearHalves) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> hz(1.0, 25000.0), unit(0.0, 1.0);
    int64_t mismatches = 0;
    auto check = [&](extended f, float32 o, float32 s, float32 fm) {
        if (phaseIncrement(f, o, s, fm) != phaseIncrementExtended(f, o, s, fm) && ++mismatches <= 5)
            ADD_FAILURE() << static_cast<double>(f) << " " << o << " " << s << " " << fm;
    };
    for (int i = 0; i < 2000000; ++i) {
        // A glide's value: any extended between its ends; an FM factor from any source and amount.
        const extended f = static_cast<extended>(hz(rng)) + static_cast<extended>(unit(rng)) * 1e-9L;
        const float32 fm =
            fmFactor(static_cast<int32_t>(rng() % 65537) - 32768, static_cast<int32_t>(rng() % 512));
        check(f, std::ldexp(1.0f, static_cast<int>(rng() % 7) - 3),
              static_cast<float32>(std::exp2((static_cast<int>(rng() % 25) - 12) / 12.0L)), fm);
    }
    // Increments within 1e-4 .. 1e-12 of a half, on both sides, and the clamps' edges.
    for (int i = 0; i < 200000; ++i) {
        const int64_t k = 121739 + static_cast<int64_t>(rng() % 486000000);
        const extended offset =
            std::ldexp(static_cast<extended>(unit(rng)) - 0.5L, -static_cast<int>(rng() % 30) - 10);
        check(nearHalf(k, offset), 1.0f, 1.0f, 1.0f);
    }
    for (extended f : {19999.9999999999L, 20000.0L, 20000.0000000001L, 4.99999999999L, 5.0L, 5.00000000001L})
        check(f, 1.0f, 1.0f, 1.0f);
    const extended inf = std::numeric_limits<extended>::infinity();
    check(inf, 1.0f, 1.0f, 1.0f);
    check(std::numeric_limits<extended>::quiet_NaN(), 1.0f, 1.0f, 1.0f);
    check(-inf, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(mismatches, 0);
}

// The two oscillators' increments come from one pair of lanes: each lane must give what its
// product gives alone, whatever the other holds (decided or not, clamped or not).
TEST(PhaseIncrement, PairedLanesEqualSingleProducts) {
    const double undecidedProduct = static_cast<double>(nearHalf(300000, 1e-9L));
    const double products[] = {440.0,
                               4.0,
                               5.0,
                               20000.0,
                               25000.0,
                               0.0,
                               undecidedProduct,
                               std::numeric_limits<double>::quiet_NaN(),
                               12345.678901};
    for (double a : products)
        for (double b : products) {
            int32_t pair0 = 0, pair1 = 0, single0 = 0, single1 = 0;
            const int undecided = phaseIncrementsFromProducts(a, b, pair0, pair1);
            const bool decided0 = phaseIncrementFromProduct(a, single0);
            const bool decided1 = phaseIncrementFromProduct(b, single1);
            EXPECT_EQ(undecided, (decided0 ? 0 : 1) | (decided1 ? 0 : 2)) << a << " " << b;
            if (decided0) {
                EXPECT_EQ(pair0, single0) << a << " " << b;
            }
            if (decided1) {
                EXPECT_EQ(pair1, single1) << a << " " << b;
            }
        }
    int32_t inc = 0;
    EXPECT_FALSE(phaseIncrementFromProduct(undecidedProduct, inc));
    ASSERT_TRUE(phaseIncrementFromProduct(440.0, inc));
    EXPECT_EQ(inc, phaseIncrementExtended(440.0L, 1.0f, 1.0f, 1.0f));
}

TEST(KeyTracking, EqualsExtendedForEveryNoteAndKnob) {
    const std::vector<extended> freqs = noteFrequencies();
    int64_t mismatches = 0;
    for (int knob = 0; knob <= 128; ++knob)
        for (extended f : freqs)
            if (keyTrackingHz(f, knob) != keyTrackingHzExtended(f, knob) && ++mismatches <= 5)
                ADD_FAILURE() << static_cast<double>(f) << " knob " << knob;
    // Glide values, and values whose product lies near a half.
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> hz(5.0, 25000.0), unit(0.0, 1.0);
    for (int i = 0; i < 1000000; ++i) {
        const int knob = static_cast<int>(rng() % 129);
        extended f = static_cast<extended>(hz(rng)) + static_cast<extended>(unit(rng)) * 1e-9L;
        if (i % 2 == 1 && knob != 0) {
            const int64_t k = static_cast<int64_t>(rng() % 150000);
            const extended offset =
                std::ldexp(static_cast<extended>(unit(rng)) - 0.5L, -static_cast<int>(rng() % 40) - 8);
            f = (k + 0.5L + offset) * 128.0L / (2.0L * knob * kPi);
        }
        if (keyTrackingHz(f, knob) != keyTrackingHzExtended(f, knob) && ++mismatches <= 5)
            ADD_FAILURE() << static_cast<double>(f) << " knob " << knob;
        // The product with 2 / 128 taken last is the one in the defined order, to the bit.
        const double d = static_cast<double>(f), inOrder = d * 2.0 * knob * 3.14159265358979323846 / 128.0;
        if (std::bit_cast<uint64_t>(d * knob * 3.14159265358979323846 * 0.015625) !=
                std::bit_cast<uint64_t>(inOrder) &&
            ++mismatches <= 5)
            ADD_FAILURE() << "order " << d << " knob " << knob;
    }
    EXPECT_EQ(mismatches, 0);
}

// The stages' input: every sample the voice can mix, the 32-bit edges, and values around
// every power of two up to them, where a float starts to round.
TEST(FilterInput, EqualsTheExtendedQuotient) {
    auto check = [](int64_t v) {
        const auto s = static_cast<int32_t>(v);
        EXPECT_EQ(LowPassFilter::input(s), static_cast<float32>(static_cast<extended>(s) / 65536.0L)) << s;
    };
    for (int64_t v = -70000; v <= 70000; ++v) check(v);
    for (int e = 17; e <= 31; ++e)
        for (int64_t d = -300; d <= 300; ++d) {
            check(std::clamp<int64_t>((int64_t{1} << e) + d, INT32_MIN, INT32_MAX));
            check(std::clamp<int64_t>(-(int64_t{1} << e) + d, INT32_MIN, INT32_MAX));
        }
}

TEST(FilterCoefficients, EqualForEveryIntegerCutoffAndResonance) {
    int64_t mismatches = 0;
    for (int c = 50; c <= 9999; ++c) {
        for (int r = 1; r <= 950; ++r) {
            const FilterCoefficients a = filterCoefficients(c, r), b = filterCoefficientsExtended(c, r);
            if ((!sameFloat(a.f, b.f) || !sameFloat(a.g, b.g) || !sameFloat(a.q, b.q)) && ++mismatches <= 5)
                ADD_FAILURE() << "c " << c << " resonance " << r;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(FilterCoefficients, EqualForFractionalCutoffs) {
    // With env-mod and matrix modulation the cut-off is a multiple of 2^-20.
    std::mt19937_64 rng(13);
    int64_t mismatches = 0;
    for (int i = 0; i < 3000000; ++i) {
        const double c = 50.0 + static_cast<double>(rng() % (9950ull << 20)) * 0x1p-20;
        const int r = 1 + static_cast<int>(rng() % 950);
        const FilterCoefficients a = filterCoefficients(c, r), b = filterCoefficientsExtended(c, r);
        if ((!sameFloat(a.f, b.f) || !sameFloat(a.g, b.g) || !sameFloat(a.q, b.q)) && ++mismatches <= 5)
            ADD_FAILURE() << "c " << c << " resonance " << r;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(FilterCoefficients, EqualNextToEveryFloatMidpointOfF) {
    // f = float(c x 0.0001) is taken unguarded for c on the 2^-20 grid: the grid points nearest
    // the products' float midpoints (every 8th midpoint of f in [2^-8, 1)) and their
    // neighbours, with the resonance knob running through its range. And the top of the
    // range, where f rounds to 1, g is 0 and q infinite.
    int64_t mismatches = 0;
    int32_t r = 1;
    auto check = [&](double c) {
        if (c < 50.0 || c >= 10000.0) return;
        r = r % 950 + 1;
        const FilterCoefficients a = filterCoefficients(c, r), b = filterCoefficientsExtended(c, r);
        if ((!sameFloat(a.f, b.f) || !sameFloat(a.g, b.g) || !sameFloat(a.q, b.q)) && ++mismatches <= 5)
            ADD_FAILURE() << "c " << c << " resonance " << r;
    };
    for (int e = -8; e < 0; ++e) {
        for (uint32_t m = 1 << 23; m < (1u << 24); m += 8) {
            const double midpoint = std::ldexp(m + 0.5, e - 24);
            const double k = std::nearbyint(midpoint * 1e4 * 0x1p20);
            for (int d = -1; d <= 1; ++d) check((k + d) * 0x1p-20);
        }
    }
    for (double c : {50.0, 9990.0, 10000.0 - 0x1p-20, 10000.0 - 0x1p-10, 9999.9999})
        for (r = 1; r <= 950; r += 949) check(c);
    EXPECT_EQ(mismatches, 0);
    const FilterCoefficients top = filterCoefficients(10000.0 - 0x1p-20, 500);
    EXPECT_EQ(top.f, 1.0f);
    EXPECT_TRUE(std::isinf(top.q));
}

TEST(FilterCoefficients, MidpointTestFindsTheNeighbourhoodOfEveryMidpoint) {
    // A float midpoint in several binades, and the doubles up to `units` away on either side.
    for (const double midpoint : {std::ldexp((1 << 23) + 0.5, -24), std::ldexp((1 << 24) - 0.5, -24),
                                  std::ldexp(12345678.5, -30), std::ldexp(9999999.5, 10)}) {
        double below = midpoint, above = midpoint;
        for (uint32_t i = 0; i <= 8; ++i) {
            EXPECT_TRUE(nearFloatMidpoint(below, 8) && nearFloatMidpoint(above, 8)) << midpoint << " " << i;
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, 1e300);
        }
        EXPECT_FALSE(nearFloatMidpoint(below, 8) || nearFloatMidpoint(above, 8)) << midpoint;
        EXPECT_TRUE(nearFloatMidpoint(midpoint, 0));
        EXPECT_FALSE(nearFloatMidpoint(std::nextafter(midpoint, 0.0), 0));
    }
    // Floats, powers of two and infinity are far from midpoints; tiny values are not tested.
    for (const double r : {1.0, 0.5, 0.75, 3.0e38, std::ldexp(1.0, -126), HUGE_VAL})
        EXPECT_FALSE(nearFloatMidpoint(r, 8)) << r;
    for (const double r : {0.0, -0.0, std::ldexp(1.0, -127), std::ldexp(3.0, -140)})
        EXPECT_TRUE(nearFloatMidpointOrTiny(r, 0)) << r;
}

namespace {
KORVANE_AVX2_BEGIN
int nearInFourLanes(const double* r) {
    return _mm256_movemask_pd(_mm256_castsi256_pd(nearFloatMidpoints(_mm256_loadu_pd(r))));
}
KORVANE_AVX2_END
}  // namespace

TEST(FilterCoefficients, MidpointTestInLanesAnswersAsTheSingleOne) {
    // Every double up to 40 units either side of midpoints (so past both edges of the answer
    // yes), and random ones, in every lane of two and (where the processor runs them) four.
    const bool avx2 = fourLanesAvailable();
    std::mt19937_64 rng(29);
    std::vector<double> values;
    for (const double midpoint : {std::ldexp((1 << 23) + 0.5, -24), std::ldexp(12345678.5, -30),
                                  std::ldexp(9999999.5, 10), -std::ldexp(8765432.5, 3)}) {
        double below = midpoint, above = midpoint;
        for (int i = 0; i <= 40; ++i) {
            values.push_back(below);
            values.push_back(above);
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, midpoint * 2);
        }
    }
    for (int i = 0; i < 1000; ++i) values.push_back(std::bit_cast<double>(rng()));
    for (const double r : {0.0, 1.0, HUGE_VAL, 3.0e38}) values.push_back(r);
    for (size_t i = 0; i < values.size(); ++i) {
        const double a = values[i], b = values[(i * 7 + 3) % values.size()];
        const int lanes = _mm_movemask_ps(_mm_castsi128_ps(nearFloatMidpoints(_mm_set_pd(b, a)))) & 0b0101;
        EXPECT_EQ(lanes, (nearFloatMidpoint(a, 8) ? 1 : 0) | (nearFloatMidpoint(b, 8) ? 4 : 0))
            << a << " " << b;
        if (!avx2) continue;
        const double four[4] = {a, b, values[(i * 5 + 1) % values.size()],
                                values[(i * 11 + 2) % values.size()]};
        int expected = 0;
        for (int l = 0; l < 4; ++l) expected |= nearFloatMidpoint(four[l], 8) ? 1 << l : 0;
        EXPECT_EQ(nearInFourLanes(four), expected)
            << four[0] << " " << four[1] << " " << four[2] << " " << four[3];
    }
}

namespace {

struct CoefficientSample {
    FilterCoefficients k;
};

void expectSameCoefficients(const FilterCoefficients& a, const FilterCoefficients& b,
                            const std::string& what) {
    EXPECT_TRUE(sameFloat(a.f, b.f) && sameFloat(a.g, b.g) && sameFloat(a.q, b.q)) << what;
}

}  // namespace

TEST(FilterCoefficients, ChunkPassEqualsEachSampleAlone) {
    // Cut-offs at and around the limits (below 50 Hz, negative, 10000 and 20000 Hz), random
    // ones, runs of one value (each lane-full taken from the one before), lane-fulls that repeat only
    // in one lane, odd lengths, and cut-offs whose q lies near a float midpoint (found by
    // search; the pass then runs again sample by sample).
    constexpr int64_t kHz = int64_t{1} << 20;
    std::vector<int64_t> edges;
    for (const int64_t hz : {0, 50, 10000, 20000})
        for (int64_t d = -3; d <= 3; ++d) edges.push_back(hz * kHz + d);
    edges.push_back(-(int64_t{1} << 45));
    edges.push_back((int64_t{1} << 46) - 1);
    const std::vector<std::pair<int64_t, int32_t>> nearMidpoints = {
        {10485757478, 575}, {4985388646, 573}, {1982378789, 663}, {7442480412, 530}, {3046631405, 26}};
    for (const auto& [units, r] : nearMidpoints) {
        const double c = static_cast<double>(units) * 0x1p-20;
        const float32 g = 1.0f - static_cast<float32>(c * 0.0001);
        ASSERT_TRUE(nearFloatMidpoint((1.0 / g + 1.0) * (r * 0.001), 8)) << units;
        FilterCoefficients k[2];  // flagged in the lane it is in
        const __m128i flags = lanes2::coefficientLanes(_mm_set_epi64x(50 * kHz, units), _mm_set1_pd(r * 0.001),
                                               [&k](int l) -> FilterCoefficients& { return k[l]; });
        EXPECT_EQ(_mm_movemask_ps(_mm_castsi128_ps(flags)) & 0b0101, 1) << units;
    }
    std::mt19937_64 rng(31);
    auto randomUnits = [&] { return (50 * kHz) + static_cast<int64_t>(rng() % (9950 * kHz)); };
    const bool avx2 = fourLanesAvailable();
    for (int round = 0; round < 400; ++round) {
        const int n = 1 + static_cast<int>(rng() % 60);
        int32_t resonance = 1 + static_cast<int32_t>(rng() % 950);
        std::vector<int64_t> units(n);
        for (int i = 0; i < n; ++i) {
            switch (rng() % 7) {
                case 0:
                    units[i] = edges[rng() % edges.size()];
                    break;
                case 1:
                    units[i] = i > 0 ? units[i - 1] : randomUnits();
                    break;
                case 2:
                    units[i] = i > 1 ? units[i - 2] : randomUnits();
                    break;
                case 3:
                    units[i] = i > 3 ? units[i - 4] : randomUnits();
                    break;
                default:
                    units[i] = randomUnits();
            }
        }
        if (round % 10 == 0) {
            const auto& [u, r] = nearMidpoints[(round / 10) % nearMidpoints.size()];
            units[rng() % n] = u;
            resonance = r;
        }
        if (round % 2 == 0) std::fill(units.begin(), units.end(), units[0]);  // a resting cut-off
        // Two lanes at a time, and four where the processor runs them.
        for (const bool four : {false, true}) {
            if (four && !avx2) continue;
            const std::string what =
                std::string(four ? "four" : "two") + " lanes, round " + std::to_string(round);
            std::vector<CoefficientSample> samples(n);
            LowPassFilter filter;
            filter.runCoefficients(units.data(), samples.data(), n, resonance, four);
            for (int i = 0; i < n; ++i)
                expectSameCoefficients(samples[i].k, coefficientsFromUnits(units[i], resonance),
                                       what + " sample " + std::to_string(i));
            expectSameCoefficients({filter.FilterF, filter.FilterOneMinusF, filter.FilterFeedback},
                                   samples[n - 1].k, "stored, " + what);
        }
    }
}

TEST(FilterCoefficients, ChunkPassKeepsTheExtendedCutoffs) {
    // A cut-off beyond the exact range (a matrix source far outside its values) takes the
    // extended definition in cutoffUnits; the pass leaves those samples' coefficients and
    // computes the others'.
    LowPassFilter filter;
    const extended freq = 220.0L;
    const int64_t base = filter.cutoffBase(100, 64, freq);
    std::vector<int64_t> units;
    std::vector<CoefficientSample> samples(5);
    for (int i = 0; i < 5; ++i) {
        const int32_t source = i % 2 == 0 ? 1000 * i : INT32_MAX / 2;
        units.push_back(filter.cutoffUnits(base, 100, 900, 48, 64, 127, source, 20000, freq, samples[i].k));
        EXPECT_EQ(units.back() == kGivenCoefficients, i % 2 == 1) << i;
    }
    filter.runCoefficients(units.data(), samples.data(), 5, 900);
    for (int i = 0; i < 5; ++i) {
        LowPassFilter alone;
        alone.prepare(100, 900, 48, 64, 127, i % 2 == 0 ? 1000 * i : INT32_MAX / 2, 20000, freq);
        expectSameCoefficients(samples[i].k, {alone.FilterF, alone.FilterOneMinusF, alone.FilterFeedback},
                               "sample " + std::to_string(i));
    }
}

TEST(FilterCutoff, RunEqualsEachSampleAloneOrDeclines) {
    // A run's levels and matrix source against cutoffUnits sample by sample: the same units and
    // env-mod product where all are exact, and no answer where any one takes the extended path
    // (a level, a source or a key tracking far outside what the knobs give).
    struct Case {
        extended freq;
        int32_t source, envMod;
        std::vector<int32_t> levels;  // the first sample's, then one after each sample
        bool exact;
    } cases[] = {
        {220.0L, -32768, 64, {0, 32768, 17, 32768, 5000}, true},
        {4186.0L, 32767, 0, {32768, 1, 2}, true},
        {1.0L, 0, 33, {7}, true},
        {220.0L, 0, 64, {0, 40000, INT32_MAX / 64, 3}, false},
        {220.0L, 0, 64, {0, 1, -INT32_MAX / 64}, false},
        {220.0L, INT32_MAX / 2, 10, {100, 200}, false},
        {2.0e7L, 0, 10, {100, 200}, false},
        // Long enough for four at a time (with AVX2), an odd length, and extremes within a
        // lane-full: at the start, in the middle, in the tail.
        {440.0L, 100, 64, {0, 32768, 1, 2, 3, 32767, 16384, 5, 6, 7, 8, 9, 10}, true},
        {440.0L, 100, 64, {0, 1, 2, 3, INT32_MAX / 64, 5, 6, 7, 8, 9, 10}, false},
        {440.0L, 100, 64, {0, 1, 2, 3, 4, 5, 6, 7, 8, -300000, 10}, false},
        {440.0L, 100, 64, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 2 * 32768}, true},
    };
    for (const Case& c : cases) {
        LowPassFilter run, alone;
        const int64_t base = run.cutoffBase(200, 128, c.freq);
        alone.cutoffBase(200, 128, c.freq);
        const int n = static_cast<int>(c.levels.size());
        std::vector<int64_t> units(n), expected(n);
        bool exact = true;
        for (int i = 0; i < n; ++i) {
            FilterCoefficients k{};
            expected[i] = alone.cutoffUnits(base, 200, 700, c.envMod, 128, 90, c.source, c.levels[i], c.freq, k);
            exact = exact && expected[i] != kGivenCoefficients;
        }
        ASSERT_EQ(exact, c.exact);
        alone.settleEnvMod();
        // A level function of its own, and full level one at a time and four at a time.
        for (int form = 0; form < 3; ++form) {
            if (form == 2 && !fourLanesAvailable()) continue;
            std::fill(units.begin(), units.end(), 0);
            const bool answered =
                form == 0 ? run.cutoffUnitsRun(base, c.envMod, 90, c.source, c.levels[0], c.levels.data() + 1,
                                               [](int32_t level) { return level; }, n, units.data())
                          : run.cutoffUnitsRun(base, c.envMod, 90, c.source, c.levels[0], c.levels.data() + 1,
                                               FullLevel{}, n, units.data(), form == 2);
            EXPECT_EQ(answered, c.exact) << static_cast<double>(c.freq) << " " << c.source << " form " << form;
            if (!answered) continue;
            EXPECT_EQ(units, expected) << "form " << form;
            run.settleEnvMod();
            EXPECT_EQ(run.FiltEnvMod, alone.FiltEnvMod) << "form " << form;
        }
    }
}

namespace {

// Random filter states: ordinary values, tiny and huge magnitudes, subnormals and zeros.
float32 randomStage(std::mt19937_64& rng) {
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    switch (rng() % 8) {
        case 0:
            return 0.0f;
        case 1:
            return static_cast<float32>(
                std::ldexp(unit(rng), -static_cast<int>(rng() % 150)));  // down to subnormal
        case 2:
            return static_cast<float32>(std::ldexp(unit(rng), static_cast<int>(rng() % 128)));  // up to 3e38
        case 3:
            return static_cast<float32>(unit(rng) * 3.4e38);
        default:
            return static_cast<float32>(unit(rng) * 2.0);
    }
}

void expectSameFilter(const LowPassFilter& a, const LowPassFilter& b, const char* what, int i) {
    EXPECT_TRUE(sameFloat(a.FilterF, b.FilterF) && sameFloat(a.FilterOneMinusF, b.FilterOneMinusF) &&
                sameFloat(a.FilterFeedback, b.FilterFeedback))
        << what << " " << i;
    EXPECT_TRUE(sameFloat(a.FilterStage1, b.FilterStage1) && sameFloat(a.FilterStage2, b.FilterStage2) &&
                sameFloat(a.FilterStage3, b.FilterStage3) && sameFloat(a.FilterStage4, b.FilterStage4))
        << what << " " << i;
    EXPECT_EQ(a.FiltEnvMod, b.FiltEnvMod) << what << " " << i;
}

FilterInputs randomInputs(std::mt19937_64& rng) {
    FilterInputs in{};
    in.cutoffKnob = 1 + static_cast<int32_t>(rng() % 999);
    in.resonanceKnob = 1 + static_cast<int32_t>(rng() % 950);
    in.envModKnob = static_cast<int32_t>(rng() % 65);
    in.trackKnob = static_cast<int32_t>(rng() % 129);
    in.matrixAmount = static_cast<int32_t>(rng() % 128);
    in.matrixSource = static_cast<int32_t>(rng() % 65537) - 32768;
    in.filtEnvOut = static_cast<int32_t>(rng() % 32769);
    in.osc1Freq = 5.0L + static_cast<extended>(rng() % 4000000) / 1000.0L;
    in.filterType = static_cast<int32_t>(rng() % 2);
    return in;
}

int32_t randomSample(std::mt19937_64& rng) {
    switch (rng() % 4) {
        case 0:
            return static_cast<int32_t>(rng() % 65537) - 32768;
        case 1:
            return static_cast<int32_t>(rng());  // a filter overshoot's range
        default:
            return static_cast<int32_t>(rng() % 131073) - 65536;
    }
}

}  // namespace

// The filter's quick stages come in two forms, with products fused into sums (where the
// processor has them) and without; each test below takes turns with them.
TEST(Filter, FastPathEqualsDefinitionFromRandomStates) {
    std::mt19937_64 rng(17);
    for (int i = 0; i < 2000000; ++i) {
        LowPassFilter a;
        a.setFusedProducts(i % 2 == 1);
        a.FilterStage1 = randomStage(rng);
        a.FilterStage2 = randomStage(rng);
        a.FilterStage3 = randomStage(rng);
        a.FilterStage4 = randomStage(rng);
        LowPassFilter b = a;
        const FilterInputs in = randomInputs(rng);
        const int32_t v = randomSample(rng);
        const int32_t out = a.process(v, in), expected = b.processExtended(v, in);
        ASSERT_EQ(out, expected) << "sample " << i;
        expectSameFilter(a, b, "state", i);
        if (HasFailure()) return;
    }
}

TEST(Filter, FastPathEqualsDefinitionAlongRuns) {
    // A filter running on: decays into subnormals, high resonance, inputs changing slowly.
    std::mt19937_64 rng(19);
    for (int run = 0; run < 200; ++run) {
        LowPassFilter a, b;
        a.setFusedProducts(run % 2 == 1);
        FilterInputs in = randomInputs(rng);
        for (int n = 0; n < 20000; ++n) {
            if (n % 1000 == 0) in = randomInputs(rng);
            in.matrixSource = static_cast<int32_t>(rng() % 65537) - 32768;
            const int32_t v = n % 5000 < 2500 ? randomSample(rng) : 0;  // and silence
            ASSERT_EQ(a.process(v, in), b.processExtended(v, in)) << "run " << run << " sample " << n;
            expectSameFilter(a, b, "run", n);
            if (HasFailure()) return;
        }
    }
}

TEST(Filter, FastPathEqualsDefinitionWithRoundCoefficients) {
    // Cut-offs 1875, 3750, 5625, 7500 and 9375 Hz give f = 3/16, 3/8, 9/16, 3/4 and 15/16: the
    // plain stages then often land exactly on float midpoints, which the fast path takes as
    // exact sums rather than deferring.
    std::mt19937_64 rng(31);
    for (int32_t knob : {125, 250, 375, 500, 625}) {
        for (int32_t type : {0, 1}) {
            LowPassFilter a, b;
            a.setFusedProducts((knob / 125 + type) % 2 == 1);
            FilterInputs in = randomInputs(rng);
            in.cutoffKnob = knob;
            in.trackKnob = in.envModKnob = in.matrixAmount = 0;
            in.filterType = type;
            for (int n = 0; n < 50000; ++n) {
                const int32_t v = n % 400 < 200 ? 16384 : -16384;  // a square wave: exact values
                ASSERT_EQ(a.process(v, in), b.processExtended(v, in)) << "knob " << knob << " sample " << n;
                expectSameFilter(a, b, "round", n);
                if (HasFailure()) return;
            }
        }
    }
}

TEST(Filter, StageGuardsDeferAtFloatTies) {
    // f y an exact float midpoint ((2^13 + 1)(2^12 - 1) has 25 bits), nudged by g s far below
    // a double's precision but not an extended's: double and extended rounding of the sum go
    // different ways, so the double path must leave these to the definition. Wherever it
    // does decide, it must agree with it.
    const float32 f = (8192.0f + 1.0f) / 16384.0f, y = (4096.0f - 1.0f) / 4096.0f, g = 1.0f - f;
    int naiveWrong = 0;
    for (float32 s : {1e-17f, -1e-17f, 3e-18f, -3e-18f}) {
        float32 out;
        EXPECT_FALSE(stageDecides(plainStage(g, s, f, y), out)) << s;
        const auto naive = static_cast<float32>(static_cast<double>(g) * s + static_cast<double>(f) * y);
        naiveWrong += !sameFloat(naive, plainStageExtended(g, s, f, y));
    }
    EXPECT_EQ(naiveWrong, 2) << "the nudge away from the even neighbour: double alone rounds wrong";
    for (float32 s : {0.0f, 1e-30f, -1e-30f, 1e-10f, 1e-45f, -1e-45f, 0.25f}) {
        float32 out;
        if (stageDecides(plainStage(g, s, f, y), out)) {
            EXPECT_TRUE(sameFloat(out, plainStageExtended(g, s, f, y))) << s;
        }
    }
    // Stage 1 at a tie: s1 = s2 removes the feedback term, leaving g s1 + x f.
    for (float32 s : {0.0f, 1e-17f, -1e-17f}) {
        float32 out;
        const bool decided = stageDecides(feedbackStage(g, s, s, 0.9f, y, f), out);
        if (s != 0.0f) {
            EXPECT_FALSE(decided) << s;
        }
        if (decided) {
            EXPECT_TRUE(sameFloat(out, feedbackStageExtended(g, s, s, 0.9f, y, f))) << s;
        }
    }
    // Overflow is never decided: the definition's failure rule takes over.
    float32 out;
    EXPECT_FALSE(stageDecides(plainStage(0.5f, 3.4e38f, 0.6f, 3.4e38f), out));
}

TEST(Filter, QuickStageTestsDeferAtEveryStagesTie) {
    // The block run directly, against its definition, with one stage at a time brought onto
    // a float midpoint by its products (f y exact on it, g s nudging it below a double's
    // precision): with q = 0 and x = y every stage but the nudged one gives exactly y. And
    // outputs at the edge of the 32-bit range, where the conversion's INT32_MIN is ambiguous.
    const float32 f = (8192.0f + 1.0f) / 16384.0f, y = (4096.0f - 1.0f) / 4096.0f, g = 1.0f - f;
    struct Case {
        const char* what;
        int32_t type;
        float32 x, s1, s2, s3, s4, q;
        FilterCoefficients k;
    };
    std::vector<Case> cases;
    for (const float32 nudge : {1e-17f, -1e-17f, 3e-18f, 0.0f}) {
        cases.push_back({"stage 1", 0, y, nudge, nudge, 0, 0, 0.9f, {f, g, 0.9f}});
        cases.push_back({"stage 2", 0, y, y, nudge, 0, 0, 0, {f, g, 0}});
        cases.push_back({"stage 3", 1, y, y, y, nudge, y, 0, {f, g, 0}});
        cases.push_back({"stage 4", 1, y, y, y, y, nudge, 0, {f, g, 0}});
    }
    for (const int32_t type : {0, 1}) {
        cases.push_back({"-2^31 exactly", type, -65536.0f, 0, 0, 0, 0, 0, {1.0f, 0.0f, 0.0f}});
        cases.push_back({"2^31", type, 65536.0f, 0, 0, 0, 0, 0, {1.0f, 0.0f, 0.0f}});
        cases.push_back({"overflow in stage 1", type, 1.0f, 3e38f, -3e38f, 0, 0, 0, {0.5f, 0.5f, 950.0f}});
        cases.push_back({"infinite q", type, 0.25f, 0.5f, 0.5f, 0, 0, 0, {1.0f, 0.0f, HUGE_VALF}});
    }
    // The output stage's sum just below 2^16 in magnitude, rounding up to it (y x 32768 = 2^31,
    // out of range: the failure rule), and the largest float the quick tests let through.
    for (const float32 sign : {1.0f, -1.0f}) {
        const float32 top = sign * 65536.0f, below = sign * 65535.99609375f, inside = sign * 65535.93359375f;
        cases.push_back({"rounding up to 2^16", 1, top, top, top, top, below, 0, {0.75f, 0.25f, 0}});
        cases.push_back({"rounding up to 2^16", 0, top, top, below, 0, 0, 0, {0.75f, 0.25f, 0}});
        for (const int32_t type : {0, 1})
            cases.push_back(
                {"just inside 2^16", type, inside, inside, inside, inside, inside, 0, {1.0f, 0.0f, 0}});
    }
    // Within runs of samples, as the render loop filters a chunk: a run with an undecided
    // sample anywhere in it is taken again from its start, sample by sample. Each case first
    // in a run, and an output of exactly -2^31 (f = 1, g = 0, q = 0 pass x through) at each
    // place of a run.
    struct Sample {
        float32 x;
        FilterCoefficients k;
        int32_t v;
    };
    // A filter in a case's stages, in one of its two forms; and whether two hold the same stages.
    auto filterAt = [](const Case& c, bool fused) {
        LowPassFilter a;
        a.setFusedProducts(fused);
        a.FilterStage1 = c.s1;
        a.FilterStage2 = c.s2;
        a.FilterStage3 = c.s3;
        a.FilterStage4 = c.s4;
        return a;
    };
    auto sameStages = [](const LowPassFilter& a, const LowPassFilter& b) {
        return sameFloat(a.FilterStage1, b.FilterStage1) && sameFloat(a.FilterStage2, b.FilterStage2) &&
               sameFloat(a.FilterStage3, b.FilterStage3) && sameFloat(a.FilterStage4, b.FilterStage4);
    };
    auto expectRun = [&](const Case& c, const std::vector<Sample>& samples, const std::string& what) {
        for (const bool fused : {false, true}) {
            std::vector<Sample> run = samples;
            LowPassFilter a = filterAt(c, fused), b = a;
            a.runStages(run.data(), static_cast<int>(run.size()), c.type);
            for (size_t i = 0; i < run.size(); ++i)
                EXPECT_EQ(run[i].v, b.runStagesExtended(run[i].x, c.type, run[i].k)) << what << " " << i;
            EXPECT_TRUE(sameStages(a, b)) << what << (fused ? " (fused)" : "");
        }
    };
    const Sample ordinary = {0.25f, {0.3f, 0.7f, 0.5f}, 0}, lowest = {-65536.0f, {1.0f, 0.0f, 0.0f}, 0};
    for (const Case& c : cases) expectRun(c, {{c.x, c.k, 0}, ordinary, ordinary, ordinary}, c.what);
    for (const int32_t type : {0, 1})
        for (size_t at = 0; at < 4; ++at) {
            std::vector<Sample> run(4, ordinary);
            run[at] = lowest;
            expectRun({"", type, 0, 0, 0, 0, 0, 0, {}}, run, "-2^31 at " + std::to_string(at));
        }
    // A first stage decaying through the subnormal floats while the second stays ordinary: its
    // bound alone would let it through with more bits than a subnormal float has, and the samples
    // after it would compute with them.
    for (const int32_t type : {0, 1})
        expectRun({"", type, 0, 1e-39f, 0.5f, 0.5f, 0.5f, 0, {}},
                  std::vector<Sample>(256, {0.0f, {0.001f, 0.999f, 0}, 0}), "subnormal stage 1");
    for (const Case& c : cases)
        for (const bool fused : {false, true}) {
            LowPassFilter a = filterAt(c, fused), b = a;
            EXPECT_EQ(a.runStages(c.x, c.type, c.k), b.runStagesExtended(c.x, c.type, c.k)) << c.what;
            EXPECT_TRUE(sameStages(a, b)) << c.what << (fused ? " (fused)" : "");
        }
}

TEST(SampleOps, ShiftAndOddDivisorRoundingEqualRoundDiv) {
    int64_t mismatches = 0;
    auto check = [&](int64_t n) {
        if ((roundShift<7>(n) != roundDiv(n, 128) || roundShift<11>(n) != roundDiv(n, 2048) ||
             roundShift<15>(n) != roundDiv(n, 32768) || roundDiv32767(n) != roundDiv(n, 32767)) &&
            ++mismatches <= 5)
            ADD_FAILURE() << n;
    };
    for (int64_t n = -(int64_t{1} << 22); n <= (int64_t{1} << 22); ++n) check(n);
    std::mt19937_64 rng(23);
    for (int i = 0; i < 1000000; ++i) check(static_cast<int64_t>(rng()) >> (1 + rng() % 40));
    EXPECT_EQ(mismatches, 0);
}

// The crossfades' truncated division in double, as the passes in lanes take it, for every 32-bit
// n (every sum the voice's mixes give lies within), in slices that CTest runs in parallel.
class TruncDivSlice : public testing::TestWithParam<int> {};
TEST_P(TruncDivSlice, DoubleTruncationEqualsDivisionForEveryInt32) {
    constexpr int64_t kSpan = (int64_t{1} << 32) / 8;
    const int64_t first = INT32_MIN + GetParam() * kSpan;
    int64_t mismatches = 0;
    for (int64_t n = first; n < first + kSpan; ++n)
        if (truncDiv32767Double(n) != n / 32767 && ++mismatches <= 5) ADD_FAILURE() << n;
    if (GetParam() == 7 && truncDiv32767Double(int64_t{1} << 31) != (int64_t{1} << 31) / 32767) ++mismatches;
    EXPECT_EQ(mismatches, 0);
}
INSTANTIATE_TEST_SUITE_P(Int32, TruncDivSlice, testing::Range(0, 8));

// The double divisions for |n| < 2^48, where their error bound holds: the critical inputs are
// the multiples of 32767 (truncation) and the points next to a half (rounding), taken around
// quotients of every size up to the bound, with both signs, plus random n.
TEST(SampleOps, DoubleDivisionsEqualIntegerDivisionUpTo2To48) {
    // The truncation's premise: fl(1/32767) within 2^-54 (relative) of 1/32767.
    const extended reciprocal = 1.0 / 32767.0;
    EXPECT_LT(std::fabs(reciprocal * 32767.0L - 1.0L), std::ldexp(1.0L, -54));
    int64_t mismatches = 0;
    auto check = [&](int64_t n) {
        if ((truncDiv32767Double(n) != n / 32767 || roundDiv32767Double(n) != roundDiv(n, 32767)) &&
            ++mismatches <= 5)
            ADD_FAILURE() << n;
    };
    constexpr int64_t kLimit = (int64_t{1} << 48) - 1;
    std::vector<int64_t> quotients;
    for (int64_t q = 0; q < 70000; ++q) quotients.push_back(q);
    for (double q = 70000; q < static_cast<double>(kLimit / 32767); q *= 1.0001)
        quotients.push_back(static_cast<int64_t>(q));
    quotients.push_back(kLimit / 32767);
    for (int64_t q : quotients) {
        for (int64_t r : {-1, 0, 1, 16382, 16383, 16384, 16385, 32766}) {
            const int64_t n = q * 32767 + r;
            if (n > kLimit) continue;
            check(n);
            check(-n);
        }
    }
    for (int64_t n : {kLimit, -kLimit, kLimit - 1, -kLimit + 1}) check(n);
    std::mt19937_64 rng(31);
    for (int i = 0; i < 2000000; ++i) {
        const auto n = static_cast<int64_t>(rng() >> (16 + rng() % 40));  // below 2^48
        check(n);
        check(-n);
    }
    EXPECT_EQ(mismatches, 0);
}

namespace {

// The mixes of a run of samples (their oscillators, noise, mixer and ring sources; a whole
// number of 4), as the render loop's pass makes them for these crossfades (without the ring
// modulator or the noise where those are at 0), in lanes of two or four: the filter inputs it
// stores, scaled back (exactly) to the mixes' values.
using MixInputs = std::array<std::vector<int32_t>, 5>;
struct FilterInput {
    float32 x;
};
struct MixRun {
    const int32_t *s1, *s2, *noise, *mixerSource, *ringSource;
    FilterInput* voice;
};
std::vector<double> mixesInLanes(bool four, const VoiceMix& m, const MixInputs& in) {
    const int n = static_cast<int>(in[0].size());
    std::vector<FilterInput> voice(n);
    MixRun run{in[0].data(), in[1].data(), in[2].data(), in[3].data(), in[4].data(), voice.data()};
    auto pass = [&]<bool kRing, bool kNoise>() {
        if (four)
            lanes4::mixLanes<kRing, kNoise>(m, run, n);
        else
            lanes2::mixLanes<kRing, kNoise>(m, run, n);
    };
    if (m.ring.c == 0 && m.noise.c == 0)
        pass.operator()<false, false>();
    else if (m.ring.c == 0)
        pass.operator()<false, true>();
    else if (m.noise.c == 0)
        pass.operator()<true, false>();
    else
        pass.operator()<true, true>();
    std::vector<double> out(n);
    for (int i = 0; i < n; ++i) out[i] = voice[i].x * 65536.0;
    return out;
}

}  // namespace

// The crossfades and the amplifier against their definitions (64-bit sums, exact division,
// the 32-bit limit) for every c on operands at and around the edges of the 32-bit range, and
// the voice's crossfades in lanes against mix / Ringmod over the operands the voice gives them.
TEST(SampleOps, FastCrossfadesEqualTheirDefinitions) {
    const int32_t operands[] = {
        INT32_MIN,     INT32_MIN + 1, -2000000000, -1073741824, -1073741823, -65536,     -32768,
        -32767,        -12345,        -2,          -1,          0,           1,          2,
        9999,          32767,         32768,       65536,       1073741823,  1073741824, 2000000000,
        INT32_MAX - 1, INT32_MAX};
    auto mixDefinition = [](int32_t a, int32_t b, int32_t c) {
        return saturate32((static_cast<int64_t>(32767 - c) * a + static_cast<int64_t>(c) * b) / 32767);
    };
    auto reverbDefinition = [](int32_t a, int32_t b, int32_t c) {
        return saturate32(roundDiv(static_cast<int64_t>(32767 - c) * a + static_cast<int64_t>(c) * b, 32767));
    };
    std::vector<int32_t> knobs;
    for (int32_t c = 0; c <= 32768; c += 97) knobs.push_back(c);
    for (int32_t c : {1, 2, 16383, 16384, 32766, 32767, 32768, 32769, -1, -32768, 65536, 1000000})
        knobs.push_back(c);
    int64_t mismatches = 0;
    for (int32_t a : operands) {
        for (int32_t b : operands) {
            for (int32_t c : knobs) {
                if ((mix(a, b, c) != mixDefinition(a, b, c) ||
                     Reverb(a, b, c) != reverbDefinition(a, b, c)) &&
                    ++mismatches <= 5)
                    ADD_FAILURE() << a << " " << b << " " << c;
            }
        }
        for (int32_t env : knobs) {
            if (amplify(a, env) != saturate32(roundDiv(static_cast<int64_t>(a) * env, 32767)) &&
                ++mismatches <= 5)
                ADD_FAILURE() << "amplify " << a << " " << env;
            const int64_t level = std::clamp<int64_t>(static_cast<int64_t>(env) * a / 32768, -32767, 32767);
            if (outputLevel(a, env) != level && ++mismatches <= 5)
                ADD_FAILURE() << "level " << a << " " << env;
        }
    }
    // The crossfades as the voice's mixes take them in lanes, each with the others at 0: the
    // mixer's (its amount the knob, 0..32767), the ring modulator's (a carrier within full
    // scale) and the noise level's, on operands of a few times full scale, every c for a = b.
    std::vector<int32_t> small;
    for (int32_t x = -32770; x <= 32770; x += 257) small.push_back(x);
    for (int32_t x : {-32770, -32769, -32768, -32767, -1, 0, 1, 32767, 32768, 32769, 32770})
        small.push_back(x);
    const bool avx2 = fourLanesAvailable();
    std::vector<std::pair<int32_t, int32_t>> every, same;
    for (int32_t a : small) {
        same.push_back({a, a});
        for (int32_t b : small) every.push_back({a, b});
    }
    for (auto* run : {&every, &same})
        while (run->size() % 4 != 0) run->push_back(run->back());
    for (int32_t c = 0; c <= 32768; ++c) {
        const std::vector<std::pair<int32_t, int32_t>>& pairs = c % 61 == 0 ? every : same;
        struct Fade {
            const char* what;
            VoiceMix m;
            int input;  // which of the inputs takes b (s1 takes a)
            int32_t c;
        };
        const int32_t mixer = std::min(c, 32767);
        const Fade fades[] = {{"mixer", {0, mixer, crossfade(0), crossfade(0)}, 1, mixer},
                              {"ring", {0, 0, crossfade(c), crossfade(0)}, 4, c},
                              {"noise", {0, 0, crossfade(0), crossfade(c)}, 2, c}};
        for (const Fade& f : fades) {
            MixInputs in;
            for (auto& x : in) x.assign(pairs.size(), 0);
            for (size_t i = 0; i < pairs.size(); ++i) {
                in[0][i] = pairs[i].first;
                in[f.input][i] = f.input == 4 ? std::clamp(pairs[i].second, -32768, 32768) : pairs[i].second;
            }
            for (const bool four : {false, true}) {
                if (four && !avx2) continue;
                const std::vector<double> got = mixesInLanes(four, f.m, in);
                for (size_t i = 0; i < pairs.size(); ++i) {
                    const int32_t a = in[0][i], b = in[f.input][i];
                    const int32_t expected = f.input == 4 ? Ringmod(a, b, f.c) : mix(a, b, f.c);
                    if (got[i] != expected && ++mismatches <= 5)
                        ADD_FAILURE() << f.what << (four ? " in four lanes: " : " in two lanes: ") << a << " " << b
                                      << " " << c << " gave " << got[i] << ", not " << expected;
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(SampleOps, PulsePassEqualsEachSampleAlone) {
    // In two lanes and (where the processor has them) four: every width amount with every source
    // at the phase positions of its width and one past; then every amount, the width knobs at
    // their ends and both floors, sources at their ends, at 0 and on rounding halves, phases at
    // and beside the width, the floor and the top, in runs of every length modulo the lanes.
    const bool avx2 = fourLanesAvailable();
    int64_t mismatches = 0;
    auto check = [&](const std::vector<uint32_t>& phase, const std::vector<int32_t>& source, int32_t amount,
                     int32_t knob, int32_t floor) {
        const int n = static_cast<int>(phase.size());
        std::vector<uint32_t> paddedPhase(phase);
        std::vector<int32_t> paddedSource(source);
        paddedPhase.resize((n + 3) / 4 * 4);
        paddedSource.resize(paddedPhase.size());
        for (const bool four : {false, true}) {
            if (four && !avx2) continue;
            std::vector<int32_t> out(paddedPhase.size());
            (four ? lanes4::pulseLanes : lanes2::pulseLanes)(paddedPhase.data(), paddedSource.data(), n, amount, knob,
                                                             floor, out.data());
            for (int i = 0; i < n; ++i)
                if (out[i] != pulse(phase[i], source[i], amount, knob, floor) && ++mismatches <= 5)
                    ADD_FAILURE() << (four ? "four lanes: " : "two lanes: ") << amount << " " << knob << " " << floor
                                  << ": " << source[i] << " " << (phase[i] >> 15);
        }
    };
    for (int32_t amount = 0; amount <= 127; ++amount) {
        std::vector<uint32_t> phase;
        std::vector<int32_t> source;
        for (int32_t s = -32768; s <= 32768; ++s) {
            const int32_t width = std::clamp(static_cast<int32_t>(roundDiv(int64_t{s} * amount, 2048)) + 16384, 327, 29491);
            for (const int32_t at : {width, width + 1}) {
                phase.push_back(static_cast<uint32_t>(at) << 15 | static_cast<uint32_t>(s & 0x7FFF));
                source.push_back(s);
            }
        }
        check(phase, source, amount, 16384, 327);
    }
    std::mt19937_64 rng(41);
    const int32_t knobs[] = {327, 328, 3277, 16384, 29490, 29491};
    for (int32_t amount = 0; amount <= 127; ++amount)
        for (int32_t knob : knobs)
            for (int32_t floor : {327, 3277}) {
                const int n = 29 + static_cast<int>(rng() % 8);
                std::vector<uint32_t> phase(n);
                std::vector<int32_t> source(n);
                for (int i = 0; i < n; ++i) {
                    const int32_t ends[] = {-32768, -32767, -1, 0, 1, 32767, 32768};
                    // A source whose product with the amount lies on a half of 2048.
                    const int32_t half =
                        amount == 0 ? 0 : 1024 >> std::countr_zero(static_cast<uint32_t>(amount));
                    switch (rng() % 3) {
                        case 0:
                            source[i] = ends[rng() % 7];
                            break;
                        case 1:
                            source[i] = half + 2048 * (static_cast<int32_t>(rng() % 31) - 15);
                            break;
                        default:
                            source[i] = static_cast<int32_t>(rng() % 65537) - 32768;
                            break;
                    }
                    const int32_t width = std::clamp(
                        static_cast<int32_t>(std::lrint(source[i] * static_cast<double>(amount) / 2048.0)) +
                            knob,
                        floor, 29491);
                    const int32_t positions[] = {width - 1, width, width + 1, floor - 1, floor, floor + 1,
                                                 29490,     29491, 29492,     0,         32767};
                    const int32_t at =
                        rng() % 4 == 0 ? static_cast<int32_t>(rng() % 32768) : positions[rng() % 11];
                    phase[i] = static_cast<uint32_t>(at) << 15 | static_cast<uint32_t>(rng() % 32768);
                }
                check(phase, source, amount, knob, floor);
            }
    EXPECT_EQ(mismatches, 0);
}

TEST(SampleOps, VoiceMixInLanesEqualsEachSampleAlone) {
    // The inputs at and next to +-32768 and 0, and random ones, with the mixer's amount and knob
    // at their ends (the amount held at 0 and at 32767) and the ring and noise crossfades at 0,
    // 1, the middle, 32767 and 32768; in every lane, beside other samples. Two lanes (SSE2)
    // always, four (AVX2) where the processor has them.
    const bool avx2 = fourLanesAvailable();
    if (!avx2) std::printf("no four lanes here: the two-lane form alone\n");
    std::vector<int32_t> values = {-32768, -32767, -32766, -16385, -16384, -1,   0,
                                   1,      64,     16384,  32766,  32767,  32768};
    std::mt19937_64 rng(37);
    for (int i = 0; i < 12; ++i) values.push_back(static_cast<int32_t>(rng() % 65537) - 32768);
    const int32_t amounts[] = {0, 1, 63, 64, 127};
    const int32_t knobs[] = {0, 1, 127, 16384, 32640, 32767, 32768};
    const int32_t fades[] = {0, 1, 16384, 32767, 32768};
    auto pick = [&] { return values[rng() % values.size()]; };
    int64_t mismatches = 0;
    for (int32_t amount : amounts)
        for (int32_t knob : knobs)
            for (int32_t ring : fades)
                for (int32_t noise : fades) {
                    const VoiceMix m{amount, knob, crossfade(ring), crossfade(noise)};
                    for (int t = 0; t < 200; ++t) {
                        MixInputs in;
                        for (auto& lanes : in) {
                            lanes.resize(4);
                            for (int32_t& x : lanes) x = pick();
                        }
                        const std::vector<double> two = mixesInLanes(false, m, in);
                        const std::vector<double> four = avx2 ? mixesInLanes(true, m, in) : std::vector<double>(4);
                        for (int l = 0; l < 4; ++l) {
                            const int32_t alone =
                                voiceMix(m, in[0][l], in[1][l], in[2][l], in[3][l], in[4][l]);
                            if ((two[l] != alone || (avx2 && four[l] != alone)) && ++mismatches <= 5)
                                ADD_FAILURE() << amount << " " << knob << " " << ring << " " << noise << ": "
                                              << in[0][l] << " " << in[1][l] << " " << in[2][l] << " "
                                              << in[3][l] << " " << in[4][l] << " gave " << two[l] << " and "
                                              << four[l] << ", not " << alone;
                        }
                    }
                }
    EXPECT_EQ(mismatches, 0);
}

TEST(OutputStages, LanesEqualOneAtATime) {
    // Runs of filtered samples (full scale and beyond, up to the 32-bit ends, with the envelope
    // at 0, 1, its top and beyond it) through delay lines primed alike, in two lanes, in four
    // (where the processor has them) and one at a time by the definitions, across the lines'
    // wrap, for delay times 0, 1 (one sample a lane-full), 2 and 3 (never in four), 4, odd and
    // long, depth and damping at 0, 1, inside, 32767 and 32768 (held to 32 bits), the volume at
    // its ends and the distortion off and on: the same outputs, and the same lines after. The
    // runs in lanes take the amplifier and the distortion in lanes too, the others one sample at
    // a time.
    struct Sample {
        int32_t v, envOut;
    };
    std::mt19937_64 rng(41);
    const int32_t extremes[] = {INT32_MIN, INT32_MIN + 1, -(1 << 30), -32769,  -32768,        -1,       0,
                                1,         32767,         32768,      1 << 30, INT32_MAX - 1, INT32_MAX};
    auto value = [&]() -> int32_t {
        switch (rng() % 4) {
            case 0:
                return extremes[rng() % std::size(extremes)];
            case 1:
                return static_cast<int32_t>(rng());
            default:
                return static_cast<int32_t>(rng() % 131073) - 65536;
        }
    };
    auto envelope = [&]() -> int32_t {
        const int32_t ends[] = {0, 1, 32767, 32768};
        return rng() % 3 == 0 ? ends[rng() % 4] : static_cast<int32_t>(rng() % 32769);
    };
    // One at a time first, then each width in lanes.
    const bool avx2 = fourLanesAvailable();
    std::vector<int> widths = {1, 2};
    if (avx2) widths.push_back(4);
    std::vector<std::unique_ptr<DelayLine>> lines;
    for (size_t w = 0; w < widths.size(); ++w) lines.push_back(std::make_unique<DelayLine>());
    for (int32_t n = 0; n < DelayLine::kLength; ++n) {
        const int32_t x = value();
        for (auto& line : lines) line->AddToReverb(x);
    }
    int64_t mismatches = 0;
    for (const int32_t time : {0, 1, 2, 3, 4, 7, 441, 22000})
        for (const int32_t depth : {0, 1, 16000, 32767, 32768})
            for (const int32_t damping : {0, 1, 6000, 32767, 32768})
                for (const int32_t volume : {0, 1, 26000, 32768})
                    for (const int32_t distortion : {0, 500}) {
                        const OutputKnobs knobs{distortion, time, depth, crossfade(damping), volume};
                        // Near the wrap now and then, so that runs end at it.
                        if (rng() % 4 == 0) {
                            const uint32_t skip = lines[0]->unwrapped(0) > 9 ? lines[0]->unwrapped(0) - 9 : 0;
                            for (auto& line : lines) line->advance(skip);
                        }
                        for (int chunk = 0; chunk < 3; ++chunk) {
                            const int n = 1 + static_cast<int>(rng() % 60);
                            std::vector<Sample> voice(n);
                            for (Sample& s : voice) s = {value(), envelope()};
                            std::vector<int32_t> lanes(n), alone(n);
                            shapeSamples(voice.data(), lanes.data(), n, distortion, fastmath::sampleLogs(), avx2);
                            for (int i = 0; i < n; ++i)
                                alone[i] = distort(amplify(voice[i].v, voice[i].envOut), distortion);
                            std::vector<int16_t> expected(n);
                            outputStagesReference(knobs, alone.data(), expected.data(), n, *lines[0]);
                            for (size_t w = 1; w < widths.size(); ++w) {
                                std::vector<int16_t> got(n);
                                renderOutputStages(knobs, lanes.data(), got.data(), n, *lines[w], widths[w] == 4);
                                if (got != expected && ++mismatches <= 5)
                                    ADD_FAILURE() << widths[w] << " lanes: time " << time << " depth " << depth
                                                  << " damping " << damping << " volume " << volume
                                                  << " distortion " << distortion;
                            }
                        }
                    }
    EXPECT_EQ(mismatches, 0);
    for (size_t w = 1; w < widths.size(); ++w) {
        EXPECT_EQ(lines[w]->DelayWritePos(), lines[0]->DelayWritePos());
        for (int32_t i = 0; i < DelayLine::kLength; ++i)
            if (lines[w]->at(i) != lines[0]->at(i) && ++mismatches <= 5)
                ADD_FAILURE() << widths[w] << " lanes: delay slot " << i;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(Envelope, FloatStepsEqualExtendedSteps) {
    // One float addition or subtraction, rounded once, is what the extended sum gives once
    // stored (64 >= 2 x 24 + 2); checked here on levels and rates of every magnitude.
    std::mt19937_64 rng(29);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int64_t mismatches = 0;
    for (int i = 0; i < 5000000; ++i) {
        const auto level = static_cast<float32>(std::ldexp(unit(rng), -static_cast<int>(rng() % 40) + 15));
        const auto rate = static_cast<float32>(std::ldexp(unit(rng), -static_cast<int>(rng() % 40) + 8));
        const float32 up = static_cast<float32>(static_cast<extended>(level) + rate);
        const float32 down = static_cast<float32>(static_cast<extended>(level) - rate);
        uint8_t s1 = kAttack, s3 = kRelease;
        float32 l1 = level, l3 = level;
        stepEnvelope(s1, l1, {rate, 0.0f, 0.0f, 0});
        stepEnvelope(s3, l3, {0.0f, 0.0f, rate, 0});
        const float32 expectUp = up >= 32768.0f ? 32768.0f : up;
        const float32 expectDown = down < 0.0f ? 0.0f : down;
        if ((!sameFloat(l1, expectUp) && s1 == kAttack) || !sameFloat(l3, expectDown)) {
            if (++mismatches <= 5) ADD_FAILURE() << level << " " << rate;
        }
    }
    EXPECT_EQ(mismatches, 0);
}
