// The render loop allocates nothing and takes no lock. This binary counts every allocation
// (operator new and the malloc family) and every lock call (pthread mutexes, read-write
// locks, condition waits, semaphores) made through the dynamic linker, and renders a heavy
// patch with notes arriving through the queue and from the step tick.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "bench/HeavyPatch.h"

namespace {

std::atomic<long> g_allocations{0};
std::atomic<long> g_locks{0};

void* countedMalloc(std::size_t n);

}  // namespace

// ---- allocation probes ----
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);

void* malloc(size_t n) { return countedMalloc(n); }
void* calloc(size_t n, size_t size) {
    ++g_allocations;
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    ++g_allocations;
    return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
}

namespace {
void* countedMalloc(std::size_t n) {
    ++g_allocations;
    return __libc_malloc(n);
}
void* newOrThrow(std::size_t n) {
    if (void* p = countedMalloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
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
KORVANE_COUNT_LOCK(int, pthread_mutex_lock, (pthread_mutex_t * m), (m))
KORVANE_COUNT_LOCK(int, pthread_mutex_trylock, (pthread_mutex_t * m), (m))
KORVANE_COUNT_LOCK(int, pthread_rwlock_rdlock, (pthread_rwlock_t * l), (l))
KORVANE_COUNT_LOCK(int, pthread_rwlock_wrlock, (pthread_rwlock_t * l), (l))
KORVANE_COUNT_LOCK(int, pthread_cond_wait, (pthread_cond_t * c, pthread_mutex_t* m), (c, m))
KORVANE_COUNT_LOCK(int, sem_wait, (sem_t * s), (s))
#undef KORVANE_COUNT_LOCK

using namespace korvane;

namespace {

// A step tick that plays and releases notes on the render thread, as the sequencer's does.
struct NoteClock : SequencerClock {
    explicit NoteClock(Engine& e) : engine(e) {}
    void MMHiTimer1Timer() override {
        engine.StepSampleCount = 0;
        if (++step % 3 == 0) {
            engine.ReleaseNote();
        } else {
            engine.PlayNote(110.0L * (1 + step % 5), 111.0L * (1 + step % 4));
        }
    }
    Engine& engine;
    int step = 0;
};

}  // namespace

TEST(Realtime, TheProbesCount) {
    const long allocations = g_allocations, locks = g_locks;
    auto p = std::make_unique<int>(1);
    void* q = std::malloc(16);
    std::free(q);
    std::mutex m;
    m.lock();
    m.unlock();
    EXPECT_GE(g_allocations - allocations, 2);
    EXPECT_GE(g_locks - locks, 1);
}

TEST(Realtime, RenderingAllocatesNothingAndTakesNoLock) {
    PatchedVoice voice(BenchPatch::kHeavy);
    Engine& e = *voice.engine;
    NoteClock clock(e);
    e.setClock(&clock);
    e.StepSamples = 2000;
    e.GateSamples = 1500;
    voice.panel.GateSlider1 = 16384;
    e.setStreamRunning(true);

    std::vector<uint8_t> bytes(2 * kBufferSamples);
    WaveHdr hdr{bytes.data(), static_cast<uint32_t>(bytes.size()), 0};
    bool more = false;
    long allocations = 0, locks = 0;
    int counter = 0;
    for (int buffer = 0; buffer < 3000; ++buffer) {
        // The user-interface side between buffers: notes through the queue, knob moves, and
        // now and then a filter driven into its failure path.
        if (buffer % 7 == 0) e.uiPlayNote(220.0L + buffer % 50, 330.0L);
        if (buffer % 11 == 0) e.uiReleaseNote();
        if (buffer % 13 == 0) e.uiRun([](void* c) { ++*static_cast<int*>(c); }, &counter);
        voice.panel.MMWheel[42] = buffer % 501;  // the distortion gains refill
        voice.panel.MMWheel[35] = buffer % 512;  // the FM tables rebuild
        voice.panel.MMWheel[19] = 1 + buffer % 999;
        if (buffer % 97 == 0) e.filter.FilterStage1 = 3e38f;

        const long a = g_allocations, l = g_locks;
        e.MMWaveOut1BufferLoad(hdr, more);
        allocations += g_allocations - a;
        locks += g_locks - l;
    }
    e.setStreamRunning(false);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);
    EXPECT_GT(counter, 0);
    EXPECT_GT(clock.step, 100);
}
