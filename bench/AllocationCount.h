// Heap bytes allocated while counting, for a benchmark's report of what one more instance takes.
// Replaces the global operator new: include it in one source file of a benchmark program only.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace korvane::bench {

inline std::atomic<bool> gCounting{false};
inline std::atomic<size_t> gCounted{0};

inline void* countedAllocation(size_t n, size_t align) {
    if (gCounting.load(std::memory_order_relaxed)) gCounted.fetch_add(n, std::memory_order_relaxed);
    void* p = align <= alignof(std::max_align_t) ? std::malloc(n ? n : 1)
                                                  : std::aligned_alloc(align, (n + align - 1) / align * align);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

// The bytes make() allocates, with what it gives (kept until the caller drops it).
template <class Make>
auto allocatedBy(Make make, size_t& bytes) {
    gCounted = 0;
    gCounting = true;
    auto made = make();
    gCounting = false;
    bytes = gCounted;
    return made;
}

}  // namespace korvane::bench

void* operator new(size_t n) { return korvane::bench::countedAllocation(n, 0); }
void* operator new(size_t n, std::align_val_t a) { return korvane::bench::countedAllocation(n, static_cast<size_t>(a)); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
