// Number types and rounding rules the voice is defined in.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>

// The sound is defined in the 80-bit x87 extended type, and the fast forms use SSE2 (and AVX2
// where the processor has it): x86-64 only.
#if !defined(__x86_64__)
#error "Korvane builds for x86-64 only: the voice is defined in its 80-bit extended type"
#endif

namespace korvane {

// The engine's wide real: 80-bit x87 extended on x86-64.
using extended = long double;
// Single precision, rounded at every store.
using float32 = float;

inline constexpr extended kPi = 3.141592653589793238462643383279502884L;

// Round half to even (the processor's default rounding mode).
inline int64_t roundEven(extended x) { return std::llrint(x); }

// Round(n / d) with ties to even, for an exact integer quotient.
inline int64_t roundDiv(int64_t n, int64_t d) {
    int64_t q = n / d;
    int64_t r = n % d;
    if (r != 0) {
        // |r| compared with d/2 without losing the tie case.
        int64_t twice = 2 * (r < 0 ? -r : r);
        int64_t ad = d < 0 ? -d : d;
        bool neg = (r < 0) != (d < 0);
        if (twice > ad || (twice == ad && (q & 1) != 0)) q += neg ? -1 : 1;
    }
    return q;
}

// Round(n / 2^k) with ties to even. With n = q 2^k + r (q the floor), adding 2^(k-1) - 1 and
// the low bit of q carries into q exactly when r is above the half, or at it with q odd.
template <int k>
inline int64_t roundShift(int64_t n) {
    // The same sum in two instructions: bt copies bit k (q's low bit) into the carry, adc adds
    // it with 2^(k-1) - 1.
    __asm__("btq %[k], %[n]\n\tadcq %[h], %[n]"
            : [n] "+r"(n)
            : [k] "J"(k), [h] "e"((int64_t{1} << (k - 1)) - 1)
            : "cc");
    return n >> k;
}

// Round(n / 32767): the divisor is odd, so the quotient is never a half, and rounding is
// symmetric: the sign of n times floor((2|n| + 32767) / 65534).
inline int64_t roundDiv32767(int64_t n) {
    const uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    const auto q = static_cast<int64_t>((2 * magnitude + 32767) / 65534);
    return n < 0 ? -q : q;
}

inline int32_t saturate32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// A single value shared between the user-interface thread and the audio thread:
// written whole by one store, read whole by one load, never waited for.
template <class T>
class Relaxed {
public:
    constexpr Relaxed(T v = T{}) noexcept : v_(v) {}
    Relaxed(const Relaxed& o) noexcept : v_(o.load()) {}
    Relaxed& operator=(const Relaxed& o) noexcept {
        store(o.load());
        return *this;
    }
    Relaxed& operator=(T v) noexcept {
        store(v);
        return *this;
    }
    operator T() const noexcept { return load(); }
    T load() const noexcept { return v_.load(std::memory_order_relaxed); }
    void store(T v) noexcept { v_.store(v, std::memory_order_relaxed); }

private:
    std::atomic<T> v_;
    static_assert(std::atomic<T>::is_always_lock_free);
};

}  // namespace korvane
