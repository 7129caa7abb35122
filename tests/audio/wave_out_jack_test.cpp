// The output stream on a real JACK server (dummy driver, a server of the test's own) through
// RtAudio: prefill and pace, the port connections, stop, reopen, a server at 48000 Hz, a server
// that goes away.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "audio/JackDevice.h"
#include "audio/WaveOut.h"
#include "tests/audio/JackProbe.h"
#include "tests/audio/StreamFixture.h"
#include "tests/engine/VoiceFixture.h"
#include "tests/support/JackServer.h"

namespace korvane {
namespace {

using test::JackServer;
using test::waitFor;

// A 440 Hz sine at half scale, rendered continuously.
class Sine : public RenderCallback {
public:
    void MMWaveOut1BufferLoad(WaveHdr& h, bool& more) override {
        for (uint32_t i = 0; i < h.dwBufferLength / 2; ++i, ++n_) {
            const auto s = static_cast<uint16_t>(
                static_cast<int16_t>(std::lrint(16384 * std::sin(2 * 3.14159265358979323846 * 440 * n_ / 44100.0))));
            h.lpData[2 * i] = static_cast<uint8_t>(s & 0xFF);
            h.lpData[2 * i + 1] = static_cast<uint8_t>(s >> 8);
        }
        h.dwBytesRecorded = h.dwBufferLength;
        more = true;
        calls.fetch_add(1);
    }
    void setStreamRunning(bool) override {}
    std::atomic<uint64_t> calls{0};

private:
    uint64_t n_ = 0;
};

// Every 16-bit value in turn: sample n is (int16_t)(7 n).
class Ramp : public RenderCallback {
public:
    void MMWaveOut1BufferLoad(WaveHdr& h, bool& more) override {
        for (uint32_t i = 0; i < h.dwBufferLength / 2; ++i, ++n_) {
            const auto s = static_cast<uint16_t>(7 * n_);
            h.lpData[2 * i] = static_cast<uint8_t>(s & 0xFF);
            h.lpData[2 * i + 1] = static_cast<uint8_t>(s >> 8);
        }
        h.dwBytesRecorded = h.dwBufferLength;
        more = true;
    }
    void setStreamRunning(bool) override {}

private:
    uint32_t n_ = 0;
};

std::unique_ptr<WaveOut> jackStream(RenderCallback& render, int32_t buffers) {
    auto s = std::make_unique<WaveOut>(render, std::make_unique<JackDevice>());
    s->setNumBuffers(buffers);
    return s;
}


TEST(WaveOutJack, PrefillsThenPlaysABufferEveryTenMillisecondsToThePhysicalPorts) {
    JackServer server;
    ASSERT_TRUE(server.ok());
    Sine sine;
    auto stream = jackStream(sine, 6);
    stream->Start();
    // The whole ring is filled before the device plays anything.
    EXPECT_EQ(sine.calls.load(), 6u);
    ASSERT_NE(stream->device(), nullptr);
    EXPECT_STREQ(stream->device()->name(), "JACK");

    const auto t0 = std::chrono::steady_clock::now();
    const uint64_t c0 = sine.calls.load();
    ASSERT_TRUE(waitFor([&] { return sine.calls.load() >= c0 + 40; }));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double perSecond = 40 / seconds;
    EXPECT_GT(perSecond, 60);
    EXPECT_LT(perSecond, 160);

    EXPECT_EQ(JackServer::connectionsOf("Korvane:outport 0"), std::vector<std::string>{"system:playback_1"});
    EXPECT_EQ(JackServer::connectionsOf("Korvane:outport 1"), std::vector<std::string>{"system:playback_2"});

    // Stop has ended the service thread: nothing refills after it, so the count is final here.
    stream->Stop();
    const uint64_t stopped = sine.calls.load();
    EXPECT_LE(stream->lateBuffers(), 2u);  // the dummy driver's clock may jitter once under load

    // A new count takes effect at the next opening, which works like the first.
    stream->Close();
    EXPECT_FALSE(stream->isOpen());
    stream->setNumBuffers(9);
    stream->Start();
    EXPECT_EQ(sine.calls.load(), stopped + 9);
    ASSERT_TRUE(waitFor([&] { return sine.calls.load() >= stopped + 9 + 5; }));
    stream->Close();
    EXPECT_TRUE(JackServer::connectionsOf("Korvane:outport 0").empty());
}

TEST(WaveOutJack, EverySampleReachesTheServerExactlyAsItsValueOver32768) {
    JackServer server;
    ASSERT_TRUE(server.ok());
    Ramp ramp;
    auto stream = jackStream(ramp, 4);
    stream->Start();
    test::JackProbe probe(44100);
    ASSERT_TRUE(probe.ok());
    ASSERT_TRUE(probe.start("", "Korvane:outport 0"));
    ASSERT_TRUE(waitFor([&] { return probe.frames() >= 44100; }));
    probe.stop();
    stream->Close();

    // Each sample as the server has it, and the longest run that follows the ramp (a buffer
    // late under load breaks a run, not the values).
    size_t run = 0, longest = 0;
    int32_t last = 0;
    for (const float f : probe.recorded()) {
        const double v = f * 32768.0;
        ASSERT_EQ(v, std::floor(v)) << f;
        ASSERT_GE(v, -32768.0);
        ASSERT_LE(v, 32767.0);
        const auto s = static_cast<int32_t>(v);
        run = s != 0 && static_cast<int16_t>(last + 7) == s ? run + 1 : 0;
        longest = std::max(longest, run);
        last = s;
    }
    EXPECT_GE(longest, 22050u);
}

TEST(WaveOutJack, TheEngineSoundsThroughTheFactoryOnAutomatic) {
    JackServer server;
    ASSERT_TRUE(server.ok());
    test::Voice voice;
    voice.e().PlayNote(440, 440);
    auto stream = makeOutputStream(voice.e(), AudioSystem::Automatic);
    stream->setNumBuffers(4);
    stream->Start();
    EXPECT_TRUE(voice.e().streamRunning());
    EXPECT_EQ(stream->notice(), "");
    EXPECT_EQ(JackServer::connectionsOf("Korvane:outport 0"), std::vector<std::string>{"system:playback_1"});
    stream->Close();
    EXPECT_FALSE(voice.e().streamRunning());
}

TEST(WaveOutJack, AServerAt48000PlaysThroughTheResamplerAtThePitch) {
    JackServer server(48000, 480);
    ASSERT_TRUE(server.ok());
    Sine sine;
    auto stream = jackStream(sine, 4);
    stream->Start();
    ASSERT_TRUE(waitFor([&] { return sine.calls.load() >= 10; }));

    char path[] = "/tmp/korvane-jack-rec-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(JackServer::run({"jack_rec", "-f", path, "-d", "1", "-b", "16", "Korvane:outport 0"}), 0);
    stream->Close();
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!std::getenv("KORVANE_KEEP_REC")) std::remove(path);
    ASSERT_GT(wav.size(), 44u + 2 * 24000);

    // 16-bit samples after a 44-byte header; the first tenth of a second may hold the start.
    const auto sample = [&](size_t i) {
        return static_cast<int16_t>(static_cast<uint8_t>(wav[44 + 2 * i]) | (static_cast<uint8_t>(wav[45 + 2 * i]) << 8));
    };
    std::vector<double> x;
    for (size_t i = 4800; 46 + 2 * i < wav.size(); ++i) {
        const int prev = sample(i - 1), s = sample(i);
        if (prev <= 0 && s > 0) x.push_back(static_cast<double>(i - 1) + static_cast<double>(-prev) / (s - prev));
    }
    ASSERT_GT(x.size(), 100u);
    // The median period: a dropout under load spoils only the periods around it. Unresampled,
    // the sine would play at 479 Hz.
    std::vector<double> periods;
    for (size_t j = 1; j < x.size(); ++j) periods.push_back(x[j] - x[j - 1]);
    std::nth_element(periods.begin(), periods.begin() + periods.size() / 2, periods.end());
    EXPECT_NEAR(48000.0 / periods[periods.size() / 2], 440.0, 0.05);
}

TEST(WaveOutJack, AServerThatGoesAwayIsReportedOnceAndTheStreamOpensAgain) {
    auto server = std::make_unique<JackServer>();
    ASSERT_TRUE(server->ok());
    Sine sine;
    auto stream = jackStream(sine, 3);
    stream->setLostAfterMs(300);
    stream->Start();
    ASSERT_TRUE(waitFor([&] { return sine.calls.load() >= 6; }));
    server->stop();
    ASSERT_TRUE(waitFor([&] { return stream->deviceLost(); }));
    EXPECT_EQ(stream->notice(), WaveOut::kLostNotice);
    EXPECT_EQ(stream->notice(), "");
    stream->Close();

    JackServer again;
    ASSERT_TRUE(again.ok());
    const uint64_t before = sine.calls.load();
    stream->Start();
    ASSERT_TRUE(waitFor([&] { return sine.calls.load() >= before + 3 + 5; }));
    EXPECT_FALSE(stream->deviceLost());
    stream->Close();
}

TEST(WaveOutJack, NoServerRaisesWaveOutOpenAndStaysClosed) {
    ::setenv("JACK_DEFAULT_SERVER", "korvane-test-no-such-server", 1);
    ::setenv("JACK_NO_START_SERVER", "1", 1);
    Sine sine;
    auto stream = jackStream(sine, 3);
    try {
        stream->Open();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "WaveOutOpen: no JACK server is running");
    }
    EXPECT_FALSE(stream->isOpen());
    EXPECT_EQ(sine.calls.load(), 0u);
    ::unsetenv("JACK_DEFAULT_SERVER");
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// The setup dialog's choice of sound system: a stream made for JACK that cannot open plays
// silently once the choice is "None (silent)", and the choice is refused while it is open.
TEST(WaveOutJack, TheChosenSoundSystemIsTheOneTheNextOpenUses) {
    ::setenv("JACK_DEFAULT_SERVER", "korvane-test-no-such-server", 1);
    ::setenv("JACK_NO_START_SERVER", "1", 1);
    PanelPositions positions;
    Engine engine(positions);
    engine.InitGlobal();
    auto stream = makeOutputStream(engine, AudioSystem::Jack);
    EXPECT_THROW(stream->Open(), std::runtime_error);
    stream->setAudioSystem(AudioSystem::Silent);
    stream->Open();
    EXPECT_TRUE(stream->isOpen());
    EXPECT_THROW(stream->setAudioSystem(AudioSystem::Jack), std::runtime_error);
    stream->Close();
    stream->setAudioSystem(AudioSystem::Jack);
    EXPECT_THROW(stream->Open(), std::runtime_error);
    ::unsetenv("JACK_DEFAULT_SERVER");
}

}  // namespace
}  // namespace korvane
