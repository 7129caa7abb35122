// The output stream's service thread refills the ring without allocating or taking a lock: the
// whole instrument plays a heavy sequence through the stream over a device the test steps, and
// every allocation and lock call of the program is counted while the device plays and the
// service thread hands on and refills (tests/support/RealtimeProbe). Between the counted
// stretches the user-interface thread plays notes, turns knobs, changes phrases and loads a
// sequence, whose hand-overs the refills then take.
#include <gtest/gtest.h>

#include <memory>

#include "app/Instrument.h"
#include "audio/ManualAudioDevice.h"
#include "audio/WaveOut.h"
#include "tests/audio/StreamFixture.h"
#include "tests/files/ScriptedDialog.h"
#include "tests/support/InstrumentRig.h"
#include "tests/support/RealtimeProbe.h"

using namespace korvane;
using korvane::test::RealtimeCount;
using korvane::test::waitFor;

TEST(WaveOutRealtime, TheServiceThreadsRefillsAllocateNothingAndTakeNoLock) {
    korvane::testing::ScriptedDialog dialog;
    test::KeptOutput<WaveOut, ManualAudioDevice> output;
    Instrument k(output.factory(), dialog);
    ManualAudioDevice* device = output.device;
    WaveOut* stream = output.stream;
    stream->setNumBuffers(8);
    test::setHeavy(k);
    k.Form1.LEDButton4.click();  // Play: the stream starts and prefills the ring
    ASSERT_TRUE(stream->running());

    int16_t out[kBufferSamples];
    RealtimeCount count;
    for (int round = 0; round < 60; ++round) {
        // The user-interface thread's turn, with the service thread idle.
        k.midi.DoEvent(0x90, static_cast<uint8_t>(40 + round % 30), 100);
        k.Form1.MMWheel(19).setValue(50 + round * 15);
        if (round % 4 == 0) k.Form3.phraseButton(1 + round % 3).click();
        if (round % 10 == 5) {
            k.Form5.seq.GetCurSeq();
            k.Form5.seq.RestoreSeq();
        }
        k.Form3.poll();
        count.during([&] {
            for (int i = 0; i < 6; ++i) device->play(out, kBufferSamples);  // no more than the ring holds
            EXPECT_TRUE(waitFor([&] { return stream->buffersFilled() >= stream->buffersPlayed() + 8; }));
        });
    }
    EXPECT_EQ(stream->buffersPlayed(), 60u * 6u);
    EXPECT_EQ(stream->lateBuffers(), 0u);
    k.Form1.LEDButton4.click();
    EXPECT_EQ(count.allocations, 0);
    EXPECT_EQ(count.locks, 0);
}
