// Recording through the real output stream over the manual device, stepped buffer by buffer: the
// file is exactly what the offline renderer writes for as many samples.
#include <gtest/gtest.h>

#include <string>

#include "audio/ManualAudioDevice.h"
#include "audio/WaveOut.h"
#include "tests/TestFiles.h"
#include "tests/audio/RecordingRig.h"
#include "tests/audio/StreamFixture.h"

using namespace korvane;
using korvane::test::eventually;
using korvane::test::rendered;
using korvane::test::StreamRecordingRig;
using korvane::testing::Bytes;
using korvane::testing::readAll;

TEST(RecorderThroughWaveOut, WholeRefillBatchesOverTheManualDeviceAreTheRenderersSound) {
    korvane::testing::TempDir tmp;
    StreamRecordingRig<ManualAudioDevice> s;
    TForm4& form = s.rig.form;
    form.Show();
    form.Edit1 = tmp.path("take.wav");
    form.click(form.MMSpeedButton1);
    ASSERT_TRUE(s.rig.messages.shown.empty());
    ASSERT_TRUE(s.stream->running());
    // Seven whole refill batches of the default ring (15 buffers each): the recorder is handed
    // each buffer before its slot is refilled, and stopping disables it before the stream stops.
    const uint64_t buffers = 7 * s.stream->refillBatch();
    for (uint64_t k = 1; k <= buffers; ++k) {
        s.device->play(441);
        ASSERT_TRUE(korvane::test::refilled(*s.stream));
    }
    form.click(form.MMSpeedButton44);
    form.Timer1.OnTimer();
    EXPECT_FALSE(s.stream->running());

    const Bytes b = readAll(tmp.path("take.wav"));
    ASSERT_EQ(b.size(), 58 + buffers * 882);
    EXPECT_EQ(b, rendered(tmp.path("render.wav"), static_cast<int64_t>(buffers) * 441));
}
