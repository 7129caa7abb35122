// Live mode on a JACK dummy server of the test's own, with a client of the test's own that plays
// Korvane's MIDI port and records its output in the same process callback: a key is heard one
// period after its frame, to the sample; what is captured is `korvane-render --exact`; the
// connections other clients made survive everything; a server that goes away and comes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "app/Instrument.h"
#include "audio/JackLiveDevice.h"
#include "audio/LiveStream.h"
#include "audio/WaveOut.h"
#include "tests/TestFiles.h"
#include "tests/audio/JackProbe.h"
#include "tests/files/ScriptedDialog.h"
#include "tests/support/JackServer.h"
#include "tools/OfflineRender.h"
#include "tools/RenderOptions.h"

using namespace korvane;
using korvane::test::JackProbe;
using korvane::test::JackServer;
using korvane::testing::TempDir;

namespace {

constexpr const char* kMidiIn = "Korvane:Korvane";
constexpr const char* kOut = "Korvane:outport 0";

struct LiveJackRig {
    explicit LiveJackRig(std::string settingsPath = {}) {
        Instrument::Environment env;
        env.settingsPath = std::move(settingsPath);
        k = std::make_unique<Instrument>(
            [this](Engine& e) -> std::unique_ptr<OutputStream> {
                auto s = std::make_unique<LiveStream>(e, AudioSystem::Jack);
                stream = s.get();
                return s;
            },
            dialog, std::move(env));
    }
    korvane::testing::ScriptedDialog dialog;
    LiveStream* stream = nullptr;
    std::unique_ptr<Instrument> k;
};


template <class Condition>
bool waitFor(Condition done, int ms = 5000) {
    for (int waited = 0; waited < ms; waited += 10) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// Note-ons every 0.3 s at the given offsets inside periods, each released 0.15 s later.
std::vector<JackProbe::Note> noteLine(unsigned period, const std::vector<unsigned>& offsets, int count) {
    std::vector<JackProbe::Note> notes;
    for (int i = 0; i < count; ++i) {
        const uint32_t base = static_cast<uint32_t>((i + 1) * 13230 / period * period);
        const uint32_t on = base + offsets[static_cast<size_t>(i) % offsets.size()];
        const auto key = static_cast<uint8_t>(57 + (i % 5) * 2);
        notes.push_back({on, {0x90, key, 100}});
        notes.push_back({on + 6615, {0x80, key, 0}});
    }
    std::sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) { return a.frame < b.frame; });
    return notes;
}

// The frames from each note-on to the first recorded sample above the threshold after it.
std::vector<long> latencies(const JackProbe& probe, const std::vector<JackProbe::Note>& notes) {
    std::vector<long> out;
    const std::vector<float>& r = probe.recorded();
    for (const JackProbe::Note& n : notes) {
        if (n.bytes[0] != 0x90) continue;
        long found = -1;
        for (size_t i = n.frame; i < r.size() && i < n.frame + 44100; ++i)
            if (std::fabs(r[i]) > 1e-3f) {
                found = static_cast<long>(i - n.frame);
                break;
            }
        out.push_back(found);
    }
    return out;
}

// A probe of its own plays the notes into Korvane's port and records its output a little past
// the last; the latencies of the note-ons, none when the probe could not play.
std::vector<long> keysHeard(const std::vector<JackProbe::Note>& notes) {
    JackProbe probe(notes.back().frame + 4410);
    if (!probe.ok()) return {};
    probe.play(notes);
    if (!probe.start(kMidiIn, kOut)) return {};
    if (!waitFor([&] { return probe.frames() >= probe.recorded().size(); })) return {};
    probe.stop();
    return latencies(probe, notes);
}

}  // namespace

TEST(LiveJack, AKeyIsHeardOnePeriodAfterItsFrameToTheSampleEvenWithTheWindowsStalled) {
    for (const unsigned period : {64u, 256u, 441u}) {
        SCOPED_TRACE("period " + std::to_string(period));
        JackServer server(44100, static_cast<int>(period));
        ASSERT_TRUE(server.ok());
        LiveJackRig rig;
        ASSERT_NE(rig.stream->jack(), nullptr);
        const std::vector<unsigned> offsets = {0, 1, period / 3, period / 2, period - 1};
        const std::vector<JackProbe::Note> notes = noteLine(period, offsets, 10);
        JackProbe probe(notes.back().frame + 44100);
        ASSERT_TRUE(probe.ok());
        ASSERT_EQ(probe.period(), period);
        probe.play(notes);
        ASSERT_TRUE(probe.start(kMidiIn, kOut));
        // The first half with the windows taking their messages as the program's would; the
        // second with the user-interface thread stalled for a second at a time.
        const uint32_t half = notes[notes.size() / 2].frame;
        while (probe.frames() < half) {
            rig.k->Form2.MidiInput1MidiInput();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        while (probe.frames() < probe.recorded().size()) std::this_thread::sleep_for(std::chrono::seconds(1));
        probe.stop();

        const std::vector<long> got = latencies(probe, notes);
        ASSERT_EQ(got.size(), 10u);
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_GE(got[i], static_cast<long>(period)) << "note " << i;
            EXPECT_LE(got[i], static_cast<long>(period) + 64) << "note " << i;
        }
        const auto [least, most] = std::minmax_element(got.begin(), got.end());
        EXPECT_LE(*most - *least, 2) << "notes at different offsets";
        std::printf("period %u: key to sound %ld..%ld frames\n", period, *least, *most);
    }
}

TEST(LiveJack, APlayedLineCapturedAt44100IsKorvaneRenderExact) {
    JackServer server(44100, 256);
    ASSERT_TRUE(server.ok());
    LiveJackRig rig;
    ASSERT_NE(rig.stream->jack(), nullptr);
    const std::vector<JackProbe::Note> notes = noteLine(256, {5, 77, 130, 255}, 6);
    JackProbe probe(notes.back().frame + 22050);
    ASSERT_TRUE(probe.ok());
    probe.play(notes);
    ASSERT_TRUE(probe.start(kMidiIn, kOut));
    ASSERT_TRUE(waitFor([&] { return probe.frames() >= probe.recorded().size(); }, 20000));
    probe.stop();
    const uint64_t k0 = rig.stream->jack()->firstFrameTime();
    const int64_t shift = static_cast<int64_t>(probe.firstFrameTime() - k0);
    ASSERT_GT(shift, 0);
    const std::vector<float>& captured = probe.recorded();

    // The cycle of probe and Korvane is broken by one period, on one side or the other.
    TempDir tmp;
    bool equal = false;
    for (const int64_t d : {int64_t{0}, int64_t{256}}) {
        std::string events;
        for (const JackProbe::Note& n : notes) {
            char line[64];
            std::snprintf(line, sizeof line, "%lld %02X %02X %02X\n",
                          static_cast<long long>(n.frame + shift + (256 - d)), n.bytes[0], n.bytes[1], n.bytes[2]);
            events += line;
        }
        korvane::testing::writeText(tmp.path("line.txt"), events);
        RenderOptions opt;
        opt.exact = opt.external = true;
        opt.events = tmp.path("line.txt");
        opt.samples = shift + static_cast<int64_t>(captured.size()) + 441;
        opt.out = tmp.path("line.wav");
        ASSERT_EQ(renderOffline(opt), "");
        const korvane::testing::Bytes b = korvane::testing::readAll(opt.out);
        const size_t data = std::string(b.begin(), b.end()).find("data") + 8;
        bool same = true;
        for (size_t c = 0; c < captured.size() && same; ++c) {
            const int64_t s = static_cast<int64_t>(c) + shift - d;
            int16_t x = 0;
            if (s >= 0) std::memcpy(&x, b.data() + data + 2 * static_cast<size_t>(s), 2);
            same = static_cast<float>(x) / 32768.0f == captured[c];
        }
        equal |= same;
    }
    EXPECT_TRUE(std::any_of(captured.begin(), captured.end(), [](float x) { return x != 0; }));
    EXPECT_TRUE(equal);
}

TEST(LiveJack, ConnectionsOtherClientsMadeSurvivePlayStopSaveAndRecording) {
    JackServer server(44100, 256);
    ASSERT_TRUE(server.ok());
    TempDir tmp;
    LiveJackRig rig(tmp.path("Korvane/Korvane3.INI"));
    Instrument& k = *rig.k;
    EXPECT_EQ(JackServer::connectionsOf(kOut), (std::vector<std::string>{"system:playback_1"}));
    JackProbe probe(44100);
    ASSERT_TRUE(probe.ok());
    ASSERT_EQ(jack_activate(probe.client()), 0);
    // Made by another program, as a user would.
    ASSERT_EQ(JackServer::run({"jack_connect", kOut, "live-probe:in"}), 0);
    ASSERT_EQ(JackServer::run({"jack_connect", "live-probe:out", kMidiIn}), 0);
    const std::vector<std::string> made = {"live-probe:in", "system:playback_1"};
    auto check = [&](const char* after) {
        EXPECT_EQ(JackServer::connectionsOf(kOut), made) << after;
        EXPECT_EQ(JackServer::connectionsOf(kMidiIn), std::vector<std::string>{"live-probe:out"}) << after;
    };
    k.Form1.LEDButton4.click();
    check("Play");
    k.Form1.LEDButton4.click();
    check("Stop");
    k.Form2.Show();
    k.Form2.MMSpeedButton1Click();
    check("Setup > Save");
    k.Form4.Show();
    k.Form4.Edit1 = tmp.path("take.wav");
    k.Form4.click(k.Form4.MMSpeedButton1);
    check("Record");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    k.Form4.click(k.Form4.MMSpeedButton44);
    k.Form4.Timer1.OnTimer();
    check("the recording's Stop");
    EXPECT_GT(std::filesystem::file_size(tmp.path("take.wav")), 58u + 8000u);
}

TEST(LiveJack, AServerThatGoesAwayIsToldOnceAndKorvanePlaysAgainWhenItIsBack) {
    auto server = std::make_unique<JackServer>(44100, 256);
    ASSERT_TRUE(server->ok());
    LiveJackRig rig;
    rig.stream->setLostAfterMs(300);
    ASSERT_TRUE(waitFor([&] { return rig.stream->periods() > 10; }));
    server->stop();
    // The program's timer asks for notices four times a second.
    std::vector<std::string> told;
    for (int i = 0; i < 20; ++i) {
        if (std::string n = rig.stream->notice(); !n.empty()) told.push_back(n);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(told, std::vector<std::string>{LiveStream::kLostNotice});

    JackServer again(44100, 256);
    ASSERT_TRUE(again.ok());
    // With no press: the timer's look finds the server back.
    ASSERT_TRUE(waitFor([&] {
        rig.stream->notice();
        return !rig.stream->deviceLost() && rig.stream->jack() != nullptr;
    }));
    EXPECT_EQ(JackServer::connectionsOf(kOut), std::vector<std::string>{"system:playback_1"});
    const uint64_t before = rig.stream->periods();
    ASSERT_TRUE(waitFor([&] { return rig.stream->periods() > before + 20; }));
    // And a key is heard again.
    const std::vector<long> got = keysHeard(noteLine(256, {10}, 1));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_GE(got[0], 256);
    EXPECT_LE(got[0], 256 + 64);
}

TEST(LiveJack, SaveChangesTheModeOnTheServerAndBackWhileASaveThatKeepsItKeepsTheClient) {
    JackServer server(44100, 256);
    ASSERT_TRUE(server.ok());
    TempDir tmp;
    korvane::testing::ScriptedDialog dialog;
    Instrument::Environment env;
    env.settingsPath = tmp.path("Korvane/Korvane3.INI");
    env.makeModeOutput = [](Engine& e, DspMeter& meter, bool live) -> std::unique_ptr<OutputStream> {
        if (live) return std::make_unique<LiveStream>(e, AudioSystem::Jack, &meter);
        return makeOutputStream(e, AudioSystem::Jack, &meter);
    };
    Instrument k([](Engine& e) { return std::make_unique<LiveStream>(e, AudioSystem::Jack); }, dialog,
                 std::move(env));
    auto hasPort = [](const char* port) {
        const std::string ports = "\n" + JackServer::capture({"jack_lsp"});
        return ports.find("\n" + std::string(port) + "\n") != std::string::npos;
    };
    auto save = [&](int mode) {
        k.Form2.Show();
        k.Form2.ModeBox.setItemIndex(mode);
        k.Form2.MMSpeedButton1Click();
    };
    ASSERT_NE(k.live(), nullptr);
    ASSERT_TRUE(hasPort(kMidiIn));
    auto probe = std::make_unique<JackProbe>(44100);
    ASSERT_TRUE(probe->ok());
    ASSERT_EQ(jack_activate(probe->client()), 0);
    ASSERT_EQ(JackServer::run({"jack_connect", kOut, "live-probe:in"}), 0);
    const std::vector<std::string> made = {"live-probe:in", "system:playback_1"};
    // The routing rule: a Save in Live that keeps the mode keeps the client and its connections.
    save(0);
    EXPECT_EQ(JackServer::connectionsOf(kOut), made);

    // To Classic: Live's client goes; Classic's stream plays through JACK at Play. (Classic
    // without a MIDI device to open wants its input disabled.)
    k.Form2.CheckBox1.Checked = true;
    save(1);
    EXPECT_EQ(k.live(), nullptr);
    EXPECT_TRUE(waitFor([&] { return !hasPort(kMidiIn); })) << "Live's client is gone";
    k.Form1.LEDButton4.click();
    EXPECT_TRUE(k.output->running());
    EXPECT_TRUE(waitFor([&] { return hasPort(kOut); })) << "Classic plays on the server";
    k.Form1.LEDButton4.click();

    // Back to Live: its port is there again, its devices listed and the chosen one connected,
    // and a key is heard one period after its frame.
    k.Form2.CheckBox1.Checked = false;
    save(0);
    ASSERT_NE(k.live(), nullptr);
    ASSERT_TRUE(waitFor([&] { return hasPort(kMidiIn); }));
    EXPECT_EQ(k.Form2.ComboBox1.Text(), "live-probe:out");
    EXPECT_EQ(JackServer::connectionsOf(kMidiIn), std::vector<std::string>{"live-probe:out"});
    probe.reset();
    const std::vector<long> heard = keysHeard(noteLine(256, {10, 200}, 2));
    ASSERT_EQ(heard.size(), 2u);
    for (const long got : heard) {
        EXPECT_GE(got, 256);
        EXPECT_LE(got, 256 + 64);
    }
}
