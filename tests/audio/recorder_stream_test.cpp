// Recording through the real output stream over the manual device, stepped buffer by buffer: the
// file is exactly what the offline renderer writes for as many samples.
#include <gtest/gtest.h>

#include <string>

#include "audio/ManualAudioDevice.h"
#include "audio/WaveOut.h"
#include "tests/TestFiles.h"
#include "tests/audio/RecordingRig.h"

using namespace korvane;
using korvane::test::eventually;
using korvane::test::rendered;
using korvane::test::StreamRecordingRig;
using korvane::testing::Bytes;
using korvane::testing::readAll;

TEST(RecorderThroughWaveOut, OneSecondOverTheManualDeviceIsTheRenderersSound) {
    korvane::testing::TempDir tmp;
    StreamRecordingRig<ManualAudioDevice> s([] { return std::make_unique<ManualAudioDevice>(); });
    TForm4& form = s.rig.form;
    form.Show();
    form.Edit1 = tmp.path("take.wav");
    form.click(form.MMSpeedButton1);
    ASSERT_TRUE(s.rig.messages.shown.empty());
    ASSERT_TRUE(s.stream->running());
    const uint64_t ring = static_cast<uint64_t>(s.stream->NumBuffers());
    for (uint64_t k = 1; k <= 100; ++k) {
        s.device->play(441);
        // Handed to the recorder before its slot was refilled.
        ASSERT_TRUE(eventually([&] { return s.stream->buffersFilled() >= ring + k; }));
    }
    form.click(form.MMSpeedButton44);
    form.Timer1.OnTimer();
    EXPECT_FALSE(s.stream->running());

    const Bytes b = readAll(tmp.path("take.wav"));
    ASSERT_EQ(b.size(), 88258u);
    EXPECT_EQ(b, rendered(tmp.path("render.wav"), 44100));
}
