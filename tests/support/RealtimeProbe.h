// Counts of every allocation and lock call the program made (tests/support/RealtimeProbe.cpp,
// which a test program links to replace the allocation functions and count the lock calls).
#pragma once

#include <atomic>

namespace korvane::test {

extern std::atomic<long> g_allocations;
extern std::atomic<long> g_locks;

// What a stretch of code allocated and locked, read on the thread that ran it.
struct RealtimeCount {
    long allocations = 0, locks = 0;
    template <class F>
    void during(F&& f) {
        const long a = g_allocations, l = g_locks;
        f();
        allocations += g_allocations - a;
        locks += g_locks - l;
    }
};

}  // namespace korvane::test
