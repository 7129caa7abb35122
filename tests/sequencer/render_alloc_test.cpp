// The render loop with the sequencer ticking allocates nothing: every operator new of this
// program is counted while a buffer is rendered.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "files/SeqRecord.h"
#include "tests/files/ScriptedDialog.h"
#include "tests/sequencer/SeqRig.h"

namespace {
thread_local bool g_counting = false;
thread_local int g_allocations = 0;
}  // namespace

// Not inlined into callers, where the compiler would pair malloc with operator delete.
[[gnu::noinline]] void* operator new(std::size_t size) {
    if (g_counting) ++g_allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace korvane;
using korvane::test::SeqFileRig;
using korvane::test::SeqRig;

TEST(RenderPath, TicksPassEndsRandomStepsAndALoadHandOverAllocateNothing) {
    SeqFileRig rig;
    SeqFile& file = rig.file;
    TForm3& w = rig.window;
    w.MMLedspin1.setValue(280);
    w.MMledspin2.setValue(3);
    w.pressDirection(Direction::Random);
    w.column(2).Stretch.click();
    w.LEDButton20.click();
    w.phraseButton(2).click();

    // The count works: an allocation on this thread is seen.
    g_counting = true;
    g_allocations = 0;
    void* probe = ::operator new(64);
    asm volatile("" : : "g"(probe) : "memory");
    ::operator delete(probe);
    g_counting = false;
    ASSERT_EQ(g_allocations, 1);

    int16_t buffer[kBufferSamples];
    int allocations = 0;
    for (int b = 0; b < 400; ++b) {
        if (b == 200) {
            file.GetCurSeq();
            file.RestoreSeq();
        }
        g_counting = true;
        g_allocations = 0;
        rig.engine.render(buffer, kBufferSamples);
        allocations += g_allocations;
        g_counting = false;
        w.poll();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(rig.store.RandomCount + rig.store.CurStep, 0);
    EXPECT_EQ(rig.store.CurPhrase, 2);
}
