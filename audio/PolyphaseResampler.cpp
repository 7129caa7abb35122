#include "audio/PolyphaseResampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <stdexcept>

namespace korvane {

namespace {

constexpr double kPi = 3.14159265358979323846;
// How far down what folds back into the pass band is held, in dB, and the share of the lower
// rate the pass band reaches.
constexpr double kStopDb = 94.0;
constexpr double kPassShare = 0.45;
// Room for input beyond the history: it moves back to the start when a piece no longer fits.
constexpr size_t kBlock = 2048;

// The zeroth modified Bessel function of the first kind, for the Kaiser window.
double besselI0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 64 && term > 1e-21 * sum; ++k) {
        const double h = x / (2.0 * k);
        term *= h * h;
        sum += term;
    }
    return sum;
}

bool whole(double r) { return std::isfinite(r) && r >= 1 && r <= 1e7 && r == std::floor(r); }

// GCC's AVX vectors are only passed between the converter's own inlined functions, so its note
// on their calling convention does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

// Eight floats at a time, in GCC's portable vectors: the same code compiles for plain x86-64
// (two SSE registers each) and, in the functions marked for it, for AVX2 with fused
// multiply-adds.
using Vec8 = float __attribute__((vector_size(32)));
using Vec4 = float __attribute__((vector_size(16)));

#define KORVANE_INLINE inline __attribute__((always_inline))

KORVANE_INLINE Vec8 load8(const float* p) {
    Vec8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Halving twice keeps the sum in vector registers (a lane at a time takes twice the work).
KORVANE_INLINE float sum8(const Vec8& v) {
    const Vec4 s = __builtin_shufflevector(v, v, 0, 1, 2, 3) + __builtin_shufflevector(v, v, 4, 5, 6, 7);
    const Vec4 t = s + __builtin_shufflevector(s, s, 2, 3, 2, 3);
    return t[0] + t[1];
}

// 32 taps in four registers (named: an array of vectors would go through memory).
struct Quad {
    Vec8 a, b, c, d;
};

KORVANE_INLINE Quad loadQuad(const float* p) {
    return {load8(p), load8(p + 8), load8(p + 16), load8(p + 24)};
}

KORVANE_INLINE Vec8 mulQuad(const Quad& q, const float* x) {
    return (q.a * load8(x) + q.b * load8(x + 8)) + (q.c * load8(x + 16) + q.d * load8(x + 24));
}

// One output: a row of n taps (a multiple of 32) against as many input frames, summed a quad
// at a time in the same order as below, so the output does not depend on how the input came in.
KORVANE_INLINE float dotKernel(const float* c, const float* x, uint32_t n) {
    Vec8 acc = mulQuad(loadQuad(c), x);
    for (uint32_t i = 32; i < n; i += 32) acc = acc + mulQuad(loadQuad(c + i), x + i);
    return sum8(acc);
}

// Whole periods at once, phase by phase: each phase's row (Quads of 32 taps) is loaded into
// registers once and used for that phase's output in every period, so the rows are read from
// memory once a block instead of once an output (the table can be larger than the first-level
// cache: 80 KB to 96000 Hz).
template <int Quads>
KORVANE_INLINE void periodsKernel(const PolyphaseResampler::Block& b) {
    static_assert(Quads == 1 || Quads == 2, "two quads fill the registers");
    for (uint32_t p = 0; p < b.up; ++p) {
        const float* row = b.coefficients + size_t{p} * Quads * 32;
        const Quad q0 = loadQuad(row);
        const Quad q1 = loadQuad(row + (Quads - 1) * 32);
        const float* x = b.window + b.offset[p];
        float* out = b.out + b.order[p];
        for (size_t k = 0; k < b.periods; ++k, x += b.down, out += b.up) {
            Vec8 acc = mulQuad(q0, x);
            if constexpr (Quads == 2) acc = acc + mulQuad(q1, x + 32);
            *out = sum8(acc);
        }
    }
}

float dotPlain(const float* c, const float* x, uint32_t n) { return dotKernel(c, x, n); }
void periods32Plain(const PolyphaseResampler::Block& b) { periodsKernel<1>(b); }
void periods64Plain(const PolyphaseResampler::Block& b) { periodsKernel<2>(b); }

#if defined(__x86_64__) || defined(__i386__)
#define KORVANE_AVX_FN __attribute__((target("avx2,fma")))
KORVANE_AVX_FN float dotAvx(const float* c, const float* x, uint32_t n) { return dotKernel(c, x, n); }
KORVANE_AVX_FN void periods32Avx(const PolyphaseResampler::Block& b) { periodsKernel<1>(b); }
KORVANE_AVX_FN void periods64Avx(const PolyphaseResampler::Block& b) { periodsKernel<2>(b); }
bool haveAvx() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"); }
#else
constexpr auto dotAvx = dotPlain;
constexpr auto periods32Avx = periods32Plain;
constexpr auto periods64Avx = periods64Plain;
bool haveAvx() { return false; }
#endif

}  // namespace

bool PolyphaseResampler::serves(double inRate, double outRate) {
    if (!whole(inRate) || !whole(outRate)) return false;
    const auto in = static_cast<uint64_t>(inRate), out = static_cast<uint64_t>(outRate);
    const uint64_t g = std::gcd(in, out);
    return out / g <= kMaxUp && in / g <= kMaxDown * (out / g);
}

PolyphaseResampler::PolyphaseResampler(double inRate, double outRate, Units units) {
    if (!serves(inRate, outRate)) throw std::invalid_argument("no polyphase converter for these rates");
    const auto in = static_cast<uint64_t>(inRate), out = static_cast<uint64_t>(outRate);
    const uint64_t g = std::gcd(in, out);
    up_ = static_cast<uint32_t>(out / g);
    down_ = static_cast<uint32_t>(in / g);
    design(inRate, outRate);
    nextPhase_.resize(up_);
    advance_.resize(up_);
    for (uint32_t p = 0; p < up_; ++p) {
        nextPhase_[p] = (p + down_) % up_;
        advance_[p] = (p + down_) / up_;
    }
    // Rows of one or two quads can be kept in registers over whole periods.
    const bool avx = units == Units::Best && haveAvx();
    dot_ = avx ? dotAvx : dotPlain;
    if (taps_ == 32) periods_ = avx ? periods32Avx : periods32Plain;
    if (taps_ == 64) periods_ = avx ? periods64Avx : periods64Plain;
    // Where each phase falls in a period that starts at phase 0: the output's place, and how
    // many input frames on its newest frame is.
    order_.resize(up_);
    offset_.resize(up_);
    for (uint32_t j = 0; j < up_; ++j) {
        const uint64_t q = uint64_t{j} * down_;
        order_[q % up_] = j;
        offset_[q % up_] = static_cast<uint32_t>(q / up_);
    }
    input_.assign(taps_ - 1 + kBlock, 0.0f);
    reset();
}

void PolyphaseResampler::design(double inRate, double outRate) {
    // The low-pass runs at up_ times the input rate. Its pass band is flat up to a share of
    // the lower rate; what reaches the output below that edge from anywhere else (images when
    // raising the rate, aliases when lowering it) must be in its stop band. Raising the rate to
    // less than twice the pass band's mirror (44100 to 48000), the images between that mirror
    // and the output's own mirror of the pass band fold to above the pass band, out of
    // hearing, so the stop band can start at the latter: half the taps for the same depth.
    const double lower = std::min(inRate, outRate);
    const double pass = kPassShare * lower;
    double stop = outRate - pass;
    if (outRate > inRate && outRate / 2 > inRate - pass) stop = inRate - pass;
    const double transition = stop - pass;
    // Kaiser's estimate of the length for the stop band, in input frames per phase, rounded up
    // to whole quads; the window is then as steep as that length allows.
    const double perPhase = (kStopDb - 7.95) / 14.357 * inRate / transition;
    taps_ = static_cast<uint32_t>(std::ceil(perPhase / 32.0)) * 32;
    const double stopDb = 7.95 + 14.357 * taps_ * transition / inRate;
    const double beta = 0.1102 * (stopDb - 8.7);

    const double cut = (pass + stop) / 2.0 / inRate;  // cycles per input frame
    const size_t length = size_t{taps_} * up_;
    const double centre = (static_cast<double>(length) - 1.0) / 2.0;
    const double i0beta = besselI0(beta);
    coefficients_.assign(length, 0.0f);
    std::vector<double> row(taps_);
    for (uint32_t p = 0; p < up_; ++p) {
        double sum = 0;
        for (uint32_t j = 0; j < taps_; ++j) {
            const double i = static_cast<double>(p) + static_cast<double>(j) * up_;
            const double t = (i - centre) / up_;  // in input frames from the centre
            const double arg = 2.0 * cut * t;
            const double sinc = arg == 0 ? 1.0 : std::sin(kPi * arg) / (kPi * arg);
            const double r = (i - centre) / (static_cast<double>(length) / 2.0);
            const double window = besselI0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / i0beta;
            // Tap j weighs the input j frames before the newest: stored oldest first.
            row[taps_ - 1 - j] = 2.0 * cut * sinc * window;
            sum += row[taps_ - 1 - j];
        }
        // Each phase passes a constant at exactly its level.
        for (uint32_t k = 0; k < taps_; ++k)
            coefficients_[size_t{p} * taps_ + k] = static_cast<float>(row[k] / sum);
    }
}

size_t PolyphaseResampler::maxOutput(size_t inFrames) const {
    // What it holds back is at most one frame beyond what the last output needed.
    return static_cast<size_t>((static_cast<uint64_t>(inFrames) + 2) * up_ / down_) + 2;
}

size_t PolyphaseResampler::process(const float* in, size_t inFrames, float* out, size_t outCapacity,
                                   size_t* inTaken) {
    size_t taken = 0, produced = 0;
    const size_t history = taps_ - 1;
    while (produced < outCapacity) {
        if (newest_ >= length_) {
            if (taken == inFrames) break;
            // Only what the room left can use, so nearly nothing is held back for later.
            const size_t usable =
                static_cast<size_t>((static_cast<uint64_t>(outCapacity - produced) * down_) / up_) + 1;
            const size_t wanted = std::min(inFrames - taken, newest_ - length_ + usable);
            if (length_ + wanted > input_.size()) {
                // Back to the start, keeping the history the next output reaches into, so the
                // piece comes in whole and its periods can be done together.
                const size_t keep = newest_ - history;
                std::memmove(input_.data(), input_.data() + keep, (length_ - keep) * sizeof(float));
                length_ -= keep;
                newest_ -= keep;
            }
            const size_t n = std::min(wanted, input_.size() - length_);
            std::memcpy(input_.data() + length_, in + taken, n * sizeof(float));
            length_ += n;
            taken += n;
            continue;
        }
        const float* const taps = coefficients_.data();
        const float* const input = input_.data();  // newest_ is never less than the history
        const bool blocks = periods_ != nullptr;
        if (blocks && phase_ == 0) {
            // The last output of a period reaches furthest into the input.
            const size_t reach = newest_ + (uint64_t{up_ - 1} * down_) / up_;
            const size_t periods =
                reach < length_ ? std::min((length_ - 1 - reach) / down_ + 1, (outCapacity - produced) / up_)
                                : 0;
            if (periods > 0) {
                periods_(Block{taps, input + (newest_ - history), order_.data(), offset_.data(),
                               out + produced, up_, down_, periods});
                newest_ += periods * down_;
                produced += periods * up_;
                continue;
            }
        }
        // One by one, with the position in registers, until the input or the room runs out or,
        // where whole periods can be done together, a period starts.
        const size_t last = length_;
        size_t newest = newest_;
        uint32_t phase = phase_;
        size_t n = produced;
        do {
            out[n++] = dot_(taps + size_t{phase} * taps_, input + (newest - history), taps_);
            newest += advance_[phase];
            phase = nextPhase_[phase];
        } while (newest < last && n < outCapacity && !(blocks && phase == 0));
        newest_ = newest;
        phase_ = phase;
        produced = n;
    }
    // Output room used up with input left: the next call may take more.
    if (inTaken != nullptr) *inTaken = taken;
    return produced;
}

double PolyphaseResampler::latencyFrames() const {
    // Half the low-pass, from input frames to output frames.
    return (static_cast<double>(taps_) * up_ - 1.0) / (2.0 * down_);
}

void PolyphaseResampler::reset() {
    std::fill(input_.begin(), input_.end(), 0.0f);
    length_ = taps_ - 1;
    newest_ = taps_ - 1;
    phase_ = 0;
}

}  // namespace korvane
