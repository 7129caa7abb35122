// The audio thread never waits for the user-interface thread: the whole instrument plays a
// sequence through the output stream on a JACK server of the test's own (dummy driver), the
// user-interface thread hands over a note, a knob turn, a phrase change and a sequence load and
// then stalls for a second, longer than the ring of buffers lasts. The device must have played
// on through the stall without one late buffer, and the render loop must have taken the
// hand-overs meanwhile.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "app/Instrument.h"
#include "audio/JackDevice.h"
#include "audio/WaveOut.h"
#include "tests/audio/StreamFixture.h"
#include "tests/files/ScriptedDialog.h"
#include "tests/support/JackServer.h"
#include "tests/support/InstrumentRig.h"

using namespace korvane;
using korvane::test::JackServer;
using korvane::test::waitFor;

TEST(InstrumentJack, AUserInterfaceStalledForASecondMakesNoBufferLate) {
    JackServer server;
    ASSERT_TRUE(server.ok());
    korvane::testing::ScriptedDialog dialog;
    test::KeptOutput<WaveOut, JackDevice> output;
    Instrument k(output.factory(), dialog);
    WaveOut* stream = output.stream;
    ASSERT_EQ(stream->NumBuffers(), 60);  // 600 ms of sound in the ring
    k.Form3.MMLedspin1.setValue(280);
    k.Form1.LEDButton4.click();  // Play
    ASSERT_TRUE(stream->running());
    ASSERT_STREQ(stream->device()->name(), "JACK");
    ASSERT_TRUE(waitFor([&] { return stream->buffersPlayed() >= 20; }));

    k.midi.DoEvent(0x90, 60, 100);
    k.Form1.MMWheel(19).setValue(300);
    k.Form3.phraseButton(2).click();
    k.Form5.seq.GetCurSeq();
    k.Form5.seq.RestoreSeq();  // handed over by the render loop
    const uint64_t before = stream->buffersPlayed();
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the stall: no polls, no events
    const uint64_t during = stream->buffersPlayed() - before;
    const bool loadTaken = &k.store.audio() == &k.store.ui();

    k.Form3.poll();
    k.Form1.LEDButton4.click();  // Stop
    // 100 buffers a second; the dummy driver is paced by a timer that may slip under load.
    EXPECT_GE(during, 70u);
    EXPECT_EQ(stream->lateBuffers(), 0u);
    EXPECT_TRUE(loadTaken);
}
