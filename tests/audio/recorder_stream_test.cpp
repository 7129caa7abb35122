// Recording through the real output stream: over the manual device, stepped buffer by buffer,
// and over a JACK server of the test's own through RtAudio, in real time. Either way the file
// holds whole buffers of exactly what the offline renderer writes for as many samples.
#include <gtest/gtest.h>

#include <string>

#include "audio/ManualAudioDevice.h"
#include "audio/RtAudioDevice.h"
#include "audio/WaveOut.h"
#include "tests/TestFiles.h"
#include "tests/audio/RecordingRig.h"
#include "tests/support/JackServer.h"
#include "tools/OfflineRender.h"

using namespace korvane;
using korvane::test::eventually;
using korvane::test::le32;
using korvane::test::RecordingRig;
using korvane::testing::Bytes;
using korvane::testing::readAll;

namespace {

Bytes rendered(const std::string& path, int64_t samples) {
    RenderOptions o;
    o.samples = samples;
    o.out = path;
    EXPECT_EQ(renderOffline(o), "");
    return readAll(path);
}

// A stream over the device made by makeDevice, kept where the test can reach it.
template <class Device>
struct StreamRig {
    explicit StreamRig(std::function<std::unique_ptr<Device>()> makeDevice)
        : rig([this, makeDevice](Engine& e) {
              auto d = makeDevice();
              device = d.get();
              auto s = std::make_unique<WaveOut>(e, std::move(d));
              stream = s.get();
              return s;
          }) {}
    Device* device = nullptr;
    WaveOut* stream = nullptr;
    RecordingRig rig;
};

}  // namespace

TEST(RecorderThroughWaveOut, OneSecondOverTheManualDeviceIsTheRenderersSound) {
    korvane::testing::TempDir tmp;
    StreamRig<ManualAudioDevice> s([] { return std::make_unique<ManualAudioDevice>(); });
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

TEST(RecorderJack, ARecordingOnJackIsTheRenderersSoundInWholeBuffers) {
    test::JackServer jack;
    ASSERT_TRUE(jack.ok());
    korvane::testing::TempDir tmp;
    StreamRig<RtAudioDevice> s([] { return std::make_unique<RtAudioDevice>(AudioSystem::Jack); });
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
