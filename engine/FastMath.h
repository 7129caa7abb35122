// The render loop's costly arithmetic, computed in double where a bound on the double
// result's error proves that the stored value (a float, or an integer after rounding) is the
// one the extended computation gives; where the bound cannot decide, the extended computation
// runs instead. Every *Extended function is that reference, kept for the fallback and for the
// tests that compare the two over the inputs the engine can reach.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/Numeric.h"
#include "engine/Reference.h"

#include <immintrin.h>

namespace korvane {

// Round half to even in the processor's default rounding mode, without a library call.
inline int64_t roundEvenDouble(double x) {
    return _mm_cvtsd_si64(_mm_set_sd(x));
}
inline int32_t roundEvenFloat(float32 x) {
    return _mm_cvtss_si32(_mm_set_ss(x));
}
inline int64_t roundEvenExtended(extended x) {
    int64_t r;
    __asm__("fistpll %0" : "=m"(r) : "t"(x) : "st");
    return r;
}

// Whether every value within a relative 1e-12 of r rounds to the same float; if so, that
// float. The double computations here are within a few 1e-14 of the extended result, so the
// float found is the extended result's float too.
inline constexpr double kFloatMargin = 1e-12;
inline bool safeToFloat(double r, float32& out) {
    const float32 lo = static_cast<float32>(r * (1.0 - kFloatMargin));
    out = lo;
    return lo == static_cast<float32>(r * (1.0 + kFloatMargin));
}

// The same for rounding to an integer: true when no value within `margin` of r lies on the
// other side of a half from r.
inline bool safeToRound(double r, double margin, int64_t& out) {
    out = roundEvenDouble(r);
    return std::fabs(r - static_cast<double>(out)) < 0.5 - margin;
}

namespace fastmath {

struct Tables {
    Tables();
    double exp2Frac[64];    // 2^(j/64)
    double logScale[256];   // c_i, close to 1 / (1 + (i + 0.5) / 256)
    double logOffset[256];  // -log2(c_i)
};
extern const Tables kTables;

constexpr double kLn2 = 0.6931471805599453094;
constexpr double kInvLn2 = 1.4426950408889634074;

// The Taylor series of 2^r to the 5th power: ln2^k / k!. For |r| <= 1/128 the rest is below
// 4e-17. (The lanes' form in LanePasses.inc takes the same.)
inline constexpr double kExp2C2 = kLn2 * kLn2 / 2, kExp2C3 = kExp2C2 * kLn2 / 3, kExp2C4 = kExp2C3 * kLn2 / 4,
                        kExp2C5 = kExp2C4 * kLn2 / 5;

// 2^x for |x| <= 64: 2^k x 2^(j/64) x 2^r with n = Round(64 x), k = n >> 6, j = n & 63 and
// r = x - n/64 (exact, |r| <= 1/128), 2^r from the series. Relative error below 1e-15.
inline double exp2Near(double x) {
    const int64_t n = roundEvenDouble(x * 64.0);
    const double r = x - static_cast<double>(n) * 0.015625;
    const double p = 1.0 + r * (kLn2 + r * (kExp2C2 + r * (kExp2C3 + r * (kExp2C4 + r * kExp2C5))));
    const double scale = std::bit_cast<double>(static_cast<uint64_t>((n >> 6) + 1023) << 52);
    return kTables.exp2Frac[n & 63] * p * scale;
}

// log2(a) for a in 1 .. 2^32: a = 2^e x m, m in [1, 2); with the top 8 bits i of m's fraction,
// z = m x c_i - 1 (|z| <= 1/512) and log2(a) = e - log2(c_i) + log2(1 + z), the last from its
// series to the 5th power (the rest is below 1e-17). Absolute error below 1e-14.
inline double log2Int(double a) {
    const uint64_t bits = std::bit_cast<uint64_t>(a);
    const auto e = static_cast<int64_t>(bits >> 52) - 1023;
    const double m = std::bit_cast<double>((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
    const auto i = static_cast<unsigned>((bits >> 44) & 0xFF);
    const double z = m * kTables.logScale[i] - 1.0;
    const double ln1p = z * (1.0 + z * (-0.5 + z * (1.0 / 3 + z * (-0.25 + z * 0.2))));
    return static_cast<double>(e) + (kTables.logOffset[i] + ln1p * kInvLn2);
}

// log2(m) - 15 for every sample magnitude m = 1 .. 65536 (twice full scale), from the extended
// logarithm (within 2e-15), and 0 for m = 0: the distortion's logarithms, built once per
// process (on the first call, which a thread that does not render makes: an engine's
// constructor) and shared by every engine. 512 KB.
const double* sampleLogs();
inline constexpr int32_t kSampleLogsTop = 65536;

}  // namespace fastmath

// fmFactorExtended, from the double power behind a float guard.
inline float32 fmFactor(int32_t source, int32_t amount) {
    if (source == 0 || amount == 0) return 1.0f;  // 2^0 is exactly 1
    const double x = static_cast<double>(source) * (static_cast<double>(amount) / 511.0) / 32768.0;
    float32 f;
    if (std::fabs(x) <= 64.0 && safeToFloat(fastmath::exp2Near(x), f)) return f;
    return fmFactorExtended(source, amount);
}

// fmFactor for one amount and every source -32768..32768, from two tables of powers:
// 2^(s a / (511 x 32768)) = hi[(s + 32768) >> 8] x lo[(s + 32768) & 255], behind the same float
// guard. The tables come from an extended power every 64 entries and products by the step's
// power in between, so each entry is within 130 roundings (1.5e-14) of its power and the
// product within 3e-14: far inside the guard's 1e-12. Rebuilt (11 powers and 500 products)
// when the amount changes.
//
// Nothing more is kept: a modulation source (an LFO, an envelope) sweeps through most of its
// 65537 values between two visits of one, so only a slot for every value would find them again,
// and such tables (half a megabyte each) make several engines in one host fight over the
// processor's caches. The render loop asks only when the source has moved.
class FmFactorTable {
public:
    // Source 0 and amount 0 give 1 from the tables as well (their entries for 2^0 are powers,
    // exactly 1), so they need no test of their own.
    float32 factor(int32_t source, int32_t amount) {
        const auto u = static_cast<uint32_t>(source + 32768);
        if (u > 65536) return fmFactorExtended(source, amount);
        if (amount != amount_) build(amount);
        float32 f;
        if (safeToFloat(hi_[u >> 8] * lo_[u & 255], f)) [[likely]]
            return f;
        return fmFactorExtended(source, amount);
    }

private:
    void build(int32_t amount);
    int32_t amount_ = -1;
    double hi_[257] = {};
    double lo_[256] = {};
};

// distortionGainExtended, from the fast logarithm and power behind a float guard.
inline float32 distortionGain(int32_t v, int32_t d) {
    if (d == 0) return 1.0f;  // x^0 is exactly 1
    // |v / 32768|^(-d / 1000) = 2^(-(d / 1000) x (log2 |v| - 15)): within +-16 for d <= 1000.
    if (v != 0 && d > 0 && d <= 1000) {
        const double magnitude = std::fabs(static_cast<double>(v));
        const double exponent = -(static_cast<double>(d) / 1000.0) * (fastmath::log2Int(magnitude) - 15.0);
        float32 f;
        if (safeToFloat(fastmath::exp2Near(exponent), f)) return f;
    }
    return distortionGainExtended(v, d);
}

// The double product the fast path decides from: freq x octave x semitone x fm, in that order;
// the part without FM changes only with the note and the knobs.
inline double phaseBase(extended freq, double octave, double semitone) {
    return static_cast<double>(freq) * octave * semitone;
}
inline double phaseProduct(double base, float32 fm) { return base * fm; }
// The pairs phaseIncrementsFromProducts computes with. Defined out of line, so that the
// compiler takes each from memory as one operand: seen, it builds each pair from a double in
// two instructions, every time.
struct IncrementPairConstants {
    __m128d low, high, scale, margin;
    __m128i magnitude;  // every bit but the sign
};
extern const IncrementPairConstants kIncrementPairConstants;
// The increments from two such products at once (the two oscillators'), lane by lane. The
// double product is within 7e-16 (relative) of the extended one, so the increment, below 2^29,
// is within 4e-7 of it: a margin of 1e-5 decides every rounding that is not within that
// distance of a half. (Near the limits both stay within that distance too.) Each result
// depends on its product alone. Returns a bit per product (bit 0: f0) set where it does not
// decide the increment.
inline int phaseIncrementsFromProducts(double f0, double f1, int32_t& inc0, int32_t& inc1) {
    const IncrementPairConstants& k = kIncrementPairConstants;
    // Held to 5 .. 20000: max gives 5 for a NaN, as !(f >= 5) does.
    const __m128d f = _mm_min_pd(_mm_max_pd(_mm_set_pd(f1, f0), k.low), k.high);
    const __m128d r = _mm_mul_pd(f, k.scale);
    // Below 2^29: the 32-bit conversions are exact, and round half to even as roundEvenDouble.
    const __m128i rounded = _mm_cvtpd_epi32(r);
    const __m128d off = _mm_and_pd(_mm_sub_pd(r, _mm_cvtepi32_pd(rounded)), _mm_castsi128_pd(k.magnitude));
    inc0 = _mm_cvtsi128_si32(rounded);
    inc1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(rounded, 1));
    return _mm_movemask_pd(_mm_cmpnlt_pd(off, k.margin));
}
// The same for one product: true when it decides the increment.
inline bool phaseIncrementFromProduct(double f, int32_t& inc) {
    int32_t same;
    return phaseIncrementsFromProducts(f, f, inc, same) == 0;
}
inline int32_t phaseIncrement(extended freq, float32 octave, float32 semitone, float32 fm) {
    int32_t inc;
    if (phaseIncrementFromProduct(phaseProduct(phaseBase(freq, octave, semitone), fm), inc)) return inc;
    return phaseIncrementExtended(freq, octave, semitone, fm);
}

// keyTrackingHzExtended in double behind a rounding guard.
inline int64_t keyTrackingHz(extended freq, int32_t knob) {
    // Within 5e-16 (relative) of the extended product; below 2^24 Hz that is under 1e-8. The
    // factor 2 / 128 = 1/64 is taken last: scaling by a power of two is exact and commutes with
    // each rounding (far from the double's limits), so this is the product in the defined
    // order, ((freq x 2) x knob) x pi / 128, to the bit.
    const double k =
        static_cast<double>(freq) * static_cast<double>(knob) * 3.14159265358979323846 * 0.015625;
    int64_t hz;
    if (std::fabs(k) < 16777216.0 && safeToRound(k, 1e-6, hz)) return hz;
    return keyTrackingHzExtended(freq, knob);
}

}  // namespace korvane
