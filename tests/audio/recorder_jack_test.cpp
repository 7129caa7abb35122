// Recording on a JACK server of the test's own (dummy driver) through RtAudio, in real time: the
// file holds whole buffers of exactly what the offline renderer writes for as many samples.
#include <gtest/gtest.h>

#include <string>

#include "audio/JackDevice.h"
#include "tests/TestFiles.h"
#include "tests/audio/RecordingRig.h"
#include "tests/support/JackServer.h"

using namespace korvane;
using korvane::test::eventually;
using korvane::test::le32;
using korvane::test::rendered;
using korvane::test::StreamRecordingRig;
using korvane::testing::Bytes;
using korvane::testing::readAll;

TEST(RecorderJack, ARecordingOnJackIsTheRenderersSoundInWholeBuffers) {
    test::JackServer jack;
    ASSERT_TRUE(jack.ok());
    korvane::testing::TempDir tmp;
    StreamRecordingRig<JackDevice> s;
    TForm4& form = s.rig.form;
    form.Edit1 = tmp.path("take.wav");
    form.click(form.MMSpeedButton1);
    ASSERT_TRUE(s.rig.messages.shown.empty());
    // A third of a second of sound played by the server.
    ASSERT_TRUE(eventually([&] { return s.rig.recorder.bytesWritten() >= 33 * 882; }));
    form.click(form.MMSpeedButton44);
    form.Timer1.OnTimer();

    const Bytes b = readAll(tmp.path("take.wav"));
    ASSERT_GE(b.size(), 58u);
    const uint32_t n = le32(b, 42);
    EXPECT_EQ(n % 882, 0u);
    EXPECT_GE(n, 33u * 882);
    ASSERT_EQ(b.size(), 46u + n + 12);
    EXPECT_EQ(le32(b, 4), n + 50);
    EXPECT_EQ(le32(b, 54 + n), n / 2);
    EXPECT_EQ(b, rendered(tmp.path("render.wav"), n / 2));
}
