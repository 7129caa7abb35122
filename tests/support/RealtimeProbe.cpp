// The allocation and lock probes: every allocation (operator new and the malloc family) and every
// lock call (pthread mutexes, read-write locks, condition waits, semaphores) made through the
// dynamic linker is counted. A program that links this file has them replaced for its lifetime.
#include "tests/support/RealtimeProbe.h"

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>

#include <cstdlib>
#include <new>

namespace korvane::test {

// Both counters are process-wide and constant-initialised, so allocations made while other globals
// are still being constructed already count. A difference between two reads includes what other
// threads did in between.
std::atomic<long> g_allocations{0};
std::atomic<long> g_locks{0};

}  // namespace korvane::test

using korvane::test::g_allocations;
using korvane::test::g_locks;

namespace {
// Declared ahead because malloc below calls it before its definition.
void* countedMalloc(std::size_t n);
}  // namespace

// ---- allocation probes ----
extern "C" {
// glibc's own entry points to its allocator. Calling malloc from the replacement would recurse,
// and looking the real one up with dlsym could itself allocate.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);

void* malloc(size_t n) { return countedMalloc(n); }
void* calloc(size_t n, size_t size) {
    ++g_allocations;
    return __libc_calloc(n, size);
}
// Counts one per call, even when the block shrinks or stays where it is.
void* realloc(void* p, size_t n) {
    ++g_allocations;
    return __libc_realloc(p, n);
}
// Releases are not counted, so g_allocations only grows and is not a number of live blocks.
void free(void* p) { __libc_free(p); }
}

namespace {
void* countedMalloc(std::size_t n) {
    ++g_allocations;
    return __libc_malloc(n);
}
// A zero size becomes 1, because malloc(0) may return null and that would be taken here for a
// failure.
void* newOrThrow(std::size_t n) {
    if (void* p = countedMalloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// posix_memalign is not replaced in this program, so the call is counted here by hand. It reports
// failure through its return value, not through errno or the pointer.
void* alignedNew(std::size_t n, std::align_val_t a) {
    ++g_allocations;
    void* p = nullptr;
    if (posix_memalign(&p, static_cast<std::size_t>(a), n ? n : 1) != 0) throw std::bad_alloc();
    return p;
}
}  // namespace

void* operator new(std::size_t n) { return newOrThrow(n); }
void* operator new[](std::size_t n) { return newOrThrow(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return countedMalloc(n ? n : 1); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return countedMalloc(n ? n : 1); }
void* operator new(std::size_t n, std::align_val_t a) { return alignedNew(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return alignedNew(n, a); }
// Blocks from malloc and from posix_memalign can both go to free, so every form of delete ends
// there and ignores size and alignment.
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, std::size_t) noexcept { free(p); }
void operator delete[](void* p, std::size_t) noexcept { free(p); }
void operator delete(void* p, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { free(p); }

// ---- lock probes: count, then forward to the real function ----
#define KORVANE_COUNT_LOCK(ret, name, params, args)                                           \
    extern "C" ret name params {                                                              \
        ++g_locks;                                                                            \
        static ret(*real) params = nullptr; /* constant-initialised: no guard */              \
        if (real == nullptr) real = reinterpret_cast<ret(*) params>(dlsym(RTLD_NEXT, #name)); \
        return real args;                                                                     \
    }
// RTLD_NEXT finds the definition after this one in the search order; a plain lookup of the name
// could return this wrapper and recurse. The count goes up before the call, so a trylock that
// fails with EBUSY still adds one.
KORVANE_COUNT_LOCK(int, pthread_mutex_lock, (pthread_mutex_t * m), (m))
KORVANE_COUNT_LOCK(int, pthread_mutex_trylock, (pthread_mutex_t * m), (m))
KORVANE_COUNT_LOCK(int, pthread_rwlock_rdlock, (pthread_rwlock_t * l), (l))
KORVANE_COUNT_LOCK(int, pthread_rwlock_wrlock, (pthread_rwlock_t * l), (l))
KORVANE_COUNT_LOCK(int, pthread_cond_wait, (pthread_cond_t * c, pthread_mutex_t* m), (c, m))
KORVANE_COUNT_LOCK(int, sem_wait, (sem_t * s), (s))
#undef KORVANE_COUNT_LOCK
