// The recorder's part on the stream's service thread allocates nothing and takes no lock: every
// allocation and lock call of the program is counted while played buffers are handed over.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "audio/WaveFileRecorder.h"
#include "tests/TestFiles.h"
#include "tests/audio/RecordingRig.h"
#include "tests/support/RealtimeProbe.h"

using namespace korvane;
using korvane::test::RealtimeCount;

namespace {

// Holds the writer inside its check, where it neither allocates nor locks, so the counts are
// the service thread's alone.
struct HeldDisk final : FreeSpace {
    uint64_t bytesFree(int) override {
        ++calls;
        while (hold.load()) std::this_thread::yield();
        return UINT64_MAX;
    }
    std::atomic<bool> hold{true};
    std::atomic<int> calls{0};
};

}  // namespace

TEST(RecorderRealtime, HandingOverPlayedBuffersAllocatesNothingAndTakesNoLock) {
    korvane::testing::TempDir tmp;
    HeldDisk disk;
    korvane::test::RecordingRig rig;
    rig.recorder.setFreeSpace(disk);
    rig.form.Edit1 = tmp.path("take.wav");
    rig.form.click(rig.form.MMSpeedButton1);
    std::vector<uint8_t> buffer(882, 0x55);
    rig.output->played(buffer.data(), 882);
    ASSERT_TRUE(korvane::test::eventually([&] { return disk.calls > 0; }));

    RealtimeCount count;
    count.during([&] {
        // Past what the ring holds too: the overflow path is the service thread's as well.
        for (int i = 0; i < 1300; ++i) rig.recorder.bufferPlayed(buffer.data(), 882);
    });
    disk.hold = false;
    EXPECT_EQ(count.allocations, 0);
    EXPECT_EQ(count.locks, 0);
    rig.form.Timer1Timer();
}
