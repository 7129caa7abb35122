// Live mode's device callback renders, applies MIDI at its frames and runs the sequencer's steps
// without allocating or taking a lock: the whole instrument plays through the Live stream over a
// device the test steps, at three period sizes, and every allocation and lock call of the program
// is counted while the callbacks run (tests/support/RealtimeProbe). Between the counted stretches
// the user-interface thread turns knobs, changes phrases and polls the windows, whose hand-overs
// the callbacks then take. (The recorder's hand-over has its own test, recorder_realtime_tests:
// its writer thread, which may lock and allocate, would be counted here too.)
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "app/Instrument.h"
#include "audio/LiveStream.h"
#include "audio/ManualAudioDevice.h"
#include "tests/files/ScriptedDialog.h"
#include "tests/support/InstrumentRig.h"
#include "tests/support/RealtimeProbe.h"

using namespace korvane;
using korvane::test::RealtimeCount;

TEST(LiveRealtime, TheCallbackAllocatesNothingAndTakesNoLock) {
    korvane::testing::ScriptedDialog dialog;
    test::KeptOutput<LiveStream, ManualAudioDevice> output;
    Instrument k(output.factory(), dialog);
    ManualAudioDevice* device = output.device;
    test::setHeavy(k);
    ASSERT_NE(device, nullptr);
    // Play: the sequencer runs in the callback; a second click stops it.
    k.Form1.LEDButton4.click();

    int16_t out[512];
    RealtimeCount count;
    bool sounded = false;
    for (int round = 0; round < 60; ++round) {
        // The user-interface thread's turn, with no callback running.
        k.Form1.MMWheel(19).setValue(50 + round * 15);
        if (round % 4 == 0) k.Form3.phraseButton(1 + round % 3).click();
        k.Form3.poll();
        const uint8_t on[3] = {0x90, static_cast<uint8_t>(40 + round % 30), 100};
        const uint8_t off[3] = {0x80, static_cast<uint8_t>(40 + round % 30), 0};
        count.during([&] {
            device->midi(17, on, 3);
            device->midi(200, off, 3);
            device->play(out, 256);
            device->play(out, 64);
            device->play(out, 441);
        });
        for (int16_t s : out) sounded |= s != 0;
    }
    k.Form1.LEDButton4.click();
    EXPECT_TRUE(sounded);
    EXPECT_EQ(count.allocations, 0);
    EXPECT_EQ(count.locks, 0);
}
