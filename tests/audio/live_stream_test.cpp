// Live mode's stream over the manual device, the whole instrument around it: the engine renders
// in the device's callback with MIDI applied at its frame, the device plays from start-up to the
// end, Play and Stop run only the sequencer, and recording takes what was played.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <RtMidi.h>
#include <unistd.h>

#include "app/Instrument.h"
#include "audio/ArrivalFrame.h"
#include "audio/LiveMidiPort.h"
#include "audio/LiveStream.h"
#include "audio/ManualAudioDevice.h"
#include "audio/WaveOut.h"
#include "midi/TestMidiPort.h"
#include "tests/TestFiles.h"
#include "tests/files/ScriptedDialog.h"
#include "tools/OfflineRender.h"
#include "tools/RenderOptions.h"

using namespace korvane;
using korvane::testing::Bytes;
using korvane::testing::readAll;
using korvane::testing::TempDir;

namespace {

struct LiveRig {
    explicit LiveRig(std::string settingsPath = {}) {
        Instrument::Environment env;
        env.settingsPath = std::move(settingsPath);
        k = std::make_unique<Instrument>(
            [this](Engine& e) -> std::unique_ptr<OutputStream> {
                auto d = std::make_unique<ManualAudioDevice>();
                device = d.get();
                auto s = std::make_unique<LiveStream>(e, std::move(d));
                stream = s.get();
                return s;
            },
            dialog, std::move(env));
    }
    // One period of n frames with MIDI events at frames inside it.
    std::vector<int16_t> period(size_t n) { return device->play(n); }

    korvane::testing::ScriptedDialog dialog;
    ManualAudioDevice* device = nullptr;
    LiveStream* stream = nullptr;
    std::unique_ptr<Instrument> k;
};

bool silent(const std::vector<int16_t>& s) {
    return std::all_of(s.begin(), s.end(), [](int16_t x) { return x == 0; });
}

struct TimedNote {
    size_t sample;
    uint8_t status, key, velocity;
};

// The instrument's sound for `total` samples played in periods of `period` frames, each MIDI
// message handed to the callback at its frame.
std::vector<int16_t> playedInPeriods(size_t period, size_t total, const std::vector<TimedNote>& notes) {
    LiveRig rig;
    std::vector<int16_t> out;
    for (size_t start = 0; start < total; start += period) {
        const size_t n = std::min(period, total - start);
        for (const TimedNote& t : notes)
            if (t.sample >= start && t.sample < start + n)
                rig.device->midi(static_cast<uint32_t>(t.sample - start), {t.status, t.key, t.velocity});
        const std::vector<int16_t> p = rig.period(n);
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

}  // namespace

TEST(LiveStream, FromStartUpTheDevicePlaysAndNothingSoundsBeforeANote) {
    LiveRig rig;
    EXPECT_EQ(rig.device->opens, 1);
    EXPECT_TRUE(rig.device->running());
    EXPECT_FALSE(rig.stream->running());  // the sequencer is stopped
    // No drone: the voice stands released as after a key-up.
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(silent(rig.period(441))) << "period " << i;
    // The test note plays at the next callback and sounds.
    rig.k->engine.uiPlayNote(440.0L, 440.0L);
    EXPECT_FALSE(silent(rig.period(441)));
}

TEST(LiveStream, NotesPlayOnTheirSampleWhateverThePeriod) {
    // Notes and a key-up at samples that fall at every place of the periods below.
    const std::vector<TimedNote> notes = {
        {1000, 0x90, 60, 100}, {5017, 0x90, 64, 100}, {9000, 0x80, 64, 0}, {9001, 0x80, 60, 0}, {12345, 0x90, 67, 90}};
    const size_t total = 20000;
    const std::vector<int16_t> reference = playedInPeriods(1, total, notes);
    // Silent up to the first note, sounding from its first samples on.
    const auto first = std::find_if(reference.begin(), reference.end(), [](int16_t x) { return x != 0; });
    ASSERT_NE(first, reference.end());
    EXPECT_GE(first - reference.begin(), 1000);
    EXPECT_LE(first - reference.begin(), 1010);
    for (const size_t period : {64u, 256u, 441u, 1000u, 4096u}) {
        const std::vector<int16_t> got = playedInPeriods(period, total, notes);
        EXPECT_TRUE(got == reference) << "period " << period;
    }
}

TEST(LiveStream, PlayAndStopRunOnlyTheSequencerAndNotesSoundWithItStopped) {
    LiveRig rig;
    Instrument& k = *rig.k;
    k.Form1.LEDButton4.click();  // Play
    EXPECT_TRUE(rig.stream->running());
    bool sounded = false;
    for (int i = 0; i < 100; ++i) sounded |= !silent(rig.period(441));
    EXPECT_TRUE(sounded) << "the start-up sequence plays";
    k.Form1.LEDButton4.click();  // Stop
    EXPECT_FALSE(rig.stream->running());
    EXPECT_TRUE(rig.device->running());
    EXPECT_EQ(rig.device->opens, 1);
    // The clock stands still: a key held for two seconds is never gated off.
    const int32_t count = k.engine.StepSampleCount;
    rig.device->midi(0, {0x90, 60, 100});
    for (int i = 0; i < 200; ++i) rig.period(441);
    EXPECT_EQ(k.engine.StepSampleCount, count);
    EXPECT_NE(k.engine.VolEnvStage, kRelease);
    EXPECT_FALSE(silent(rig.period(441)));
    rig.device->midi(0, {0x80, 60, 0});
    rig.period(441);
    EXPECT_EQ(k.engine.VolEnvStage, kRelease);
}

TEST(LiveStream, SetupSaveRecordingAndPlayNeverReopenTheDevice) {
    TempDir tmp;
    LiveRig rig(tmp.path("Korvane/Korvane3.INI"));
    Instrument& k = *rig.k;
    k.Form1.LEDButton4.click();
    rig.period(441);
    k.Form1.LEDButton4.click();
    k.Form2.Show();
    k.Form2.MMSpeedButton1Click();  // Save
    k.Form4.Show();
    k.Form4.Edit1 = tmp.path("take.wav");
    k.Form4.click(k.Form4.MMSpeedButton1);  // Record
    rig.period(441);
    k.Form4.click(k.Form4.MMSpeedButton44);  // Stop
    k.Form4.Timer1.OnTimer();
    rig.period(441);
    EXPECT_EQ(rig.device->opens, 1);
    EXPECT_TRUE(rig.device->running());
    EXPECT_FALSE(rig.stream->running());
}

TEST(LiveStream, ATakeIsExactlyWhatThePeriodsPlayed) {
    TempDir tmp;
    LiveRig rig;
    Instrument& k = *rig.k;
    k.Form4.Show();
    k.Form4.Edit1 = tmp.path("take.wav");
    k.Form4.click(k.Form4.MMSpeedButton1);  // Record starts the sequencer
    ASSERT_TRUE(rig.stream->running());
    std::vector<int16_t> played;
    for (const size_t n : {441u, 64u, 1000u, 17u, 256u, 441u, 2048u}) {
        rig.device->midi(static_cast<uint32_t>(n / 2), {0x90, 72, 100});
        const std::vector<int16_t> p = rig.period(n);
        played.insert(played.end(), p.begin(), p.end());
    }
    k.Form4.click(k.Form4.MMSpeedButton44);
    k.Form4.Timer1.OnTimer();
    rig.period(441);  // after the take: not in it

    const Bytes b = readAll(tmp.path("take.wav"));
    const std::string text(b.begin(), b.end());
    const size_t data = text.find("data");
    ASSERT_NE(data, std::string::npos);
    uint32_t size = 0;
    std::memcpy(&size, b.data() + data + 4, 4);
    ASSERT_EQ(size, played.size() * 2);
    std::vector<int16_t> taken(played.size());
    std::memcpy(taken.data(), b.data() + data + 8, size);
    EXPECT_TRUE(taken == played);
    EXPECT_FALSE(silent(taken));
}

TEST(LiveStream, TheWindowsSeeEveryMessageWhichTheyDoNotPlayAgain) {
    LiveRig rig;
    Instrument& k = *rig.k;
    rig.device->midi(3, {0x90, 60, 100});
    rig.device->midi(9, {0xB0, 74, 12});
    rig.period(64);
    k.Form2.MidiInput1MidiInput();
    EXPECT_EQ(k.Form2.Edit1(), "B0 4A 0C");
    EXPECT_EQ(k.midi.HeldNotes, 0);     // shown only
    EXPECT_EQ(k.voiceMidi.HeldNotes, 1);  // played in the callback
    // "Disable midi input" and Save: the port is no longer heard.
    rig.device->midi(0, {0x80, 60, 0});
    rig.period(64);
    k.Form2.CheckBox1.Checked = true;
    k.Form2.MMSpeedButton1Click();
    rig.device->midi(0, {0x90, 62, 100});
    rig.period(64);
    EXPECT_EQ(k.voiceMidi.HeldNotes, 0);
    EXPECT_EQ(k.engine.VolEnvStage, kRelease);
}

TEST(LiveStream, MessagesStampedOnArrivalPlayInTheNextPeriodInOrder) {
    LiveRig rig;
    rig.period(256);
    const uint8_t on[] = {0x90, 60, 100}, off[] = {0x80, 60, 0}, again[] = {0x90, 62, 100};
    rig.stream->arrive(on, 3);
    rig.stream->arrive(off, 3);
    rig.stream->arrive(again, 3);
    rig.period(256);
    EXPECT_EQ(rig.k->voiceMidi.HeldNotes, 1);
    EXPECT_NE(rig.k->engine.VolEnvStage, kRelease);
    EXPECT_FALSE(silent(rig.period(256)));
}

TEST(LiveStream, ADeviceThatStopsCallingIsToldOnceAndConnectedAgain) {
    LiveRig rig;
    rig.stream->setLostAfterMs(50);
    rig.period(256);
    EXPECT_EQ(rig.stream->notice(), "");
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_EQ(rig.stream->notice(), LiveStream::kLostNotice);
    EXPECT_EQ(rig.stream->notice(), "");
    EXPECT_TRUE(rig.stream->deviceLost());
    // Play connects at once.
    rig.k->Form1.LEDButton4.click();
    EXPECT_FALSE(rig.stream->deviceLost());
    EXPECT_EQ(rig.device->opens, 2);
    EXPECT_TRUE(rig.device->running());
    EXPECT_TRUE(rig.stream->running());
}

TEST(LiveSetup, MidiIsOnByDefaultAndTheDeviceAndSequencerModeAreKept) {
    TempDir tmp;
    const std::string path = tmp.path("Korvane/Korvane3.INI");
    {
        LiveRig rig(path);
        TForm2& s = rig.k->Form2;
        EXPECT_FALSE(s.CheckBox1.Checked);
        EXPECT_TRUE(s.MidiOpen);
        EXPECT_EQ(s.ModeBox.Text(), "Live (low latency)");
        EXPECT_TRUE(rig.k->startupErrors.empty());
        s.Show();
        s.RadioButton.setChecked(1);
        s.MMSpeedButton1Click();
        // External in Live: the sequencer is not started for the notes to sound.
        EXPECT_FALSE(rig.stream->running());
    }
    const std::string text = korvane::testing::readText(path);
    EXPECT_EQ(text.find("\nMode="), std::string::npos) << "no key: Live";
    EXPECT_NE(text.find("SequencerMode=1\n"), std::string::npos);
    {
        // A device chosen before that is not there now: told in the status line, no error box.
        IniFile ini = IniFile::parse(text);
        ini.WriteString(Settings::kMidi, Settings::kDevice, "Keys A:out");
        korvane::testing::writeText(path, ini.text());
        LiveRig rig(path);
        EXPECT_TRUE(rig.k->startupErrors.empty());
        EXPECT_TRUE(rig.k->Form2.RadioButton.Checked(1));
        EXPECT_EQ(rig.k->Form2.MidiNotice, "MIDI Input Device Keys A:out not installed ");
        EXPECT_TRUE(rig.k->Form2.MidiOpen);  // Korvane's own port is heard
        rig.k->Form2.MMSpeedButton1Click();
        EXPECT_NE(korvane::testing::readText(path).find("Device=Keys A:out\n"), std::string::npos);
    }
}

TEST(LiveStream, WhatLivePlaysIsKorvaneRenderExact) {
    // A line of notes at samples inside buffers and periods, played in periods of 64 frames, is
    // `korvane-render --exact --external` of the same MIDI bytes (the sequencer's own notes stay
    // out of both: stopped in one, External in the other).
    const std::vector<TimedNote> notes = {{700, 0x90, 57, 100},  {3000, 0x80, 57, 0},  {3001, 0x90, 60, 100},
                                          {5555, 0x90, 64, 80},  {8000, 0x80, 64, 0},  {8000, 0x80, 60, 0},
                                          {10001, 0x90, 69, 127}, {15000, 0x80, 69, 0}};
    const size_t total = 20 * 441;
    const std::vector<int16_t> live = playedInPeriods(64, total, notes);
    TempDir tmp;
    std::string events;
    char line[64];
    for (const TimedNote& t : notes) {
        std::snprintf(line, sizeof line, "%zu %02X %02X %02X\n", t.sample, t.status, t.key, t.velocity);
        events += line;
    }
    korvane::testing::writeText(tmp.path("line.txt"), events);
    RenderOptions opt;
    opt.exact = true;
    opt.external = true;
    opt.events = tmp.path("line.txt");
    opt.samples = static_cast<int64_t>(total);
    opt.out = tmp.path("line.wav");
    ASSERT_EQ(renderOffline(opt), "");
    const Bytes b = readAll(opt.out);
    const std::string text(b.begin(), b.end());
    const size_t data = text.find("data");
    ASSERT_NE(data, std::string::npos);
    std::vector<int16_t> rendered(total);
    ASSERT_GE(b.size(), data + 8 + 2 * total);
    std::memcpy(rendered.data(), b.data() + data + 8, 2 * total);
    EXPECT_FALSE(silent(live));
    EXPECT_TRUE(rendered == live);
}

TEST(LiveSetup, TheCallbacksHandlerPlaysWithTheDialogsChoices) {
    LiveRig rig;
    Instrument& k = *rig.k;
    // Live's defaults: every channel.
    rig.device->midi(0, {0x95, 60, 100});
    rig.period(64);
    EXPECT_EQ(k.voiceMidi.HeldNotes, 1);
    EXPECT_EQ(k.voiceMidi.options().channel, PlayingOptions::kOmni);
    rig.device->midi(0, {0x85, 60, 0});
    rig.period(64);
    EXPECT_EQ(k.voiceMidi.HeldNotes, 0);
    // Channel 3 only, from Save on: taken by the next period.
    PlayingOptions o = k.voiceMidi.options();
    o.channel = 3;
    k.Form2.OnPlayingOptions(o);
    rig.period(64);
    EXPECT_EQ(k.voiceMidi.options().channel, 3);
    rig.device->midi(0, {0x95, 60, 100});
    rig.period(64);
    EXPECT_EQ(k.voiceMidi.HeldNotes, 0);
    rig.device->midi(0, {0x92, 60, 100});
    rig.period(64);
    EXPECT_EQ(k.voiceMidi.HeldNotes, 1);
}

TEST(LiveArrivals, AMessageStampedOnArrivalPlaysOnePeriodLaterOnItsSample) {
    // Periods of 441 frames at 44100 Hz, 10 ms each: the one before began at 1 s, this one at
    // 1.01 s (or later, for a callback that came late).
    const int64_t before = 1'000'000'000, now = before + 10'000'000;
    struct Case {
        const char* what;
        int64_t arrived, began;
        double rate;
        int64_t frame;
    } cases[] = {
        {"as the period before began", before, now, 44100, 0},
        {"a quarter into it", before + 2'500'000, now, 44100, 110},
        {"just before this one", now - 1, now, 44100, 440},
        {"older than the period before", before - 5'000'000, now, 44100, 0},
        {"as this one began: the next plays it", now, now, 44100, -1},
        {"during this one", now + 3'000'000, now, 44100, -1},
        {"late in a callback that came a period late", before + 15'000'000, now + 10'000'000, 44100, 440},
        {"at 48000 Hz, in the device's frames", before + 5'000'000, now, 48000, 240},
    };
    for (const Case& c : cases)
        EXPECT_EQ(arrivalFrame(c.arrived, before, c.began, c.rate, 441), c.frame) << c.what;
}

TEST(LiveArrivals, WithoutTheAlsaSequencerNothingOpensAndNothingIsTold) {
    TempDir tmp;
    LiveRig rig;
    {
        LiveMidiPort port(*rig.stream, tmp.path("no-seq"));
        EXPECT_FALSE(port.alsa().isOpen());
        EXPECT_EQ(port.alsa().error(), "");
    }
    EXPECT_TRUE(rig.k->startupErrors.empty());
    EXPECT_EQ(rig.k->Form2.MidiNotice, "");
    // A node that is there while no sequencer answers behind it: the port stays missing, with the
    // sequencer's reason kept, and nothing else changes.
    if (::access(AlsaMidiInput::kDeviceNode, F_OK) != 0) {
        LiveMidiPort port(*rig.stream, "/dev/null");
        EXPECT_FALSE(port.alsa().isOpen());
        EXPECT_NE(port.alsa().error(), "");
    }
}

TEST(LiveArrivals, KorvanesAlsaPortPlaysWhatArrivesInTheNextPeriod) {
    if (::access(AlsaMidiInput::kDeviceNode, R_OK | W_OK) != 0)
        GTEST_SKIP() << "no ALSA sequencer here (" << AlsaMidiInput::kDeviceNode << " is missing)";
    LiveRig rig;
    auto* port = dynamic_cast<LiveMidiPort*>(rig.k->midiPort.get());
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(port->alsa().isOpen()) << port->alsa().error();
    RtMidiOut keys(RtMidi::LINUX_ALSA, "Korvane test keys");
    unsigned to = keys.getPortCount();
    for (unsigned i = 0; i < keys.getPortCount(); ++i)
        if (keys.getPortName(i).rfind("Korvane:Korvane", 0) == 0) to = i;
    ASSERT_LT(to, keys.getPortCount()) << "no ALSA port Korvane:Korvane";
    keys.openPort(to);
    rig.period(441);
    const std::vector<unsigned char> on = {0x90, 60, 100};
    keys.sendMessage(&on);
    bool held = false;
    for (int i = 0; i < 200 && !held; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        rig.period(441);
        held = rig.k->voiceMidi.HeldNotes == 1;
    }
    EXPECT_TRUE(held);
    EXPECT_FALSE(silent(rig.period(441)));
}

namespace {

// The desktop's instrument over manual devices: Save changes its mode while it runs, each mode's
// stream made afresh with a device of its own.
struct ModeRig {
    explicit ModeRig(const std::string& settingsPath) {
        Instrument::Environment env;
        env.settingsPath = settingsPath;
        auto keys = std::make_unique<TestMidiPort>(std::vector<std::string>{"Keys"});
        classicPort = keys.get();
        env.midiPort = std::move(keys);
        env.makeModeOutput = [this](Engine& e, DspMeter&, bool live) { return make(e, live); };
        k = std::make_unique<Instrument>([this](Engine& e) { return make(e, true); }, dialog, std::move(env));
    }
    std::unique_ptr<OutputStream> make(Engine& e, bool live) {
        auto d = std::make_unique<ManualAudioDevice>();
        device = d.get();
        ++made;
        if (live) return std::make_unique<LiveStream>(e, std::move(d));
        auto s = std::make_unique<WaveOut>(e, std::move(d));
        classic = s.get();
        return s;
    }
    void save(int mode) {
        k->Form2.Show();
        k->Form2.ModeBox.setItemIndex(mode);
        k->Form2.MMSpeedButton1Click();
    }
    // What the playing device plays next, Classic's once its ring is full.
    std::vector<int16_t> period() {
        if (!k->output->live()) {
            const bool full = eventually([&] { return classic->buffersFilled() >= uint64_t(classic->NumBuffers()); });
            EXPECT_TRUE(full);
        }
        return device->play(441);
    }
    template <class Condition>
    static bool eventually(Condition done) {
        for (int i = 0; i < 20000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return done();
    }

    korvane::testing::ScriptedDialog dialog;
    TestMidiPort* classicPort = nullptr;
    ManualAudioDevice* device = nullptr;  // the playing stream's
    WaveOut* classic = nullptr;
    int made = 0;
    std::unique_ptr<Instrument> k;
};

}  // namespace

TEST(LiveModes, SaveChangesTheRunningInstrumentsModeAndTheSequencerPlaysOn) {
    TempDir tmp;
    const std::string path = tmp.path("Korvane/Korvane3.INI");
    ModeRig rig(path);
    Instrument& k = *rig.k;
    // The same start in a Live instrument whose Save keeps the mode: what it plays after Save is
    // what the switched one must play, sample for sample.
    ModeRig same(tmp.path("same/Korvane3.INI"));
    for (ModeRig* r : {&rig, &same}) {
        r->k->Form1.LEDButton4.click();  // Play, in Live
        for (int i = 0; i < 30; ++i) r->period();
    }
    same.save(0);

    // To Classic: Live's device goes, Classic's stream plays the sequence on from where it was,
    // and MIDI comes through Classic's own port, played on this thread.
    rig.save(1);
    EXPECT_EQ(rig.made, 2);
    EXPECT_FALSE(k.output->live());
    EXPECT_EQ(k.live(), nullptr);
    EXPECT_TRUE(k.output->running());
    EXPECT_NE(korvane::testing::readText(path).find("Mode=Classic\n"), std::string::npos);
    std::vector<int16_t> classic, live;
    for (int i = 0; i < 40; ++i) {
        const std::vector<int16_t> c = rig.period(), l = same.period();
        classic.insert(classic.end(), c.begin(), c.end());
        live.insert(live.end(), l.begin(), l.end());
    }
    EXPECT_FALSE(silent(classic));
    EXPECT_TRUE(classic == live);
    EXPECT_EQ(rig.classicPort->openDevice, "Keys");
    ASSERT_TRUE(rig.classicPort->send({0x90, 60, 100}));
    k.Form2.MidiInput1MidiInput();
    EXPECT_EQ(k.midi.HeldNotes, 1);
    EXPECT_EQ(k.Form2.Edit1(), "90 3C 64");

    // Back to Live: a new device from here to the end, the sequencer still playing, the notes
    // played in its callback and shown in the windows.
    rig.save(0);
    EXPECT_EQ(rig.made, 3);
    ASSERT_NE(k.live(), nullptr);
    EXPECT_TRUE(rig.device->running());
    EXPECT_TRUE(k.output->running());
    EXPECT_FALSE(rig.classicPort->isOpen());
    EXPECT_NE(korvane::testing::readText(path).find("Mode=Live\n"), std::string::npos);
    EXPECT_EQ(k.voiceMidi.HeldNotes, 1) << "the key held in Classic, for its key-up";
    rig.device->midi(3, {0x80, 60, 0});
    rig.device->midi(7, {0x90, 64, 100});
    rig.period();
    EXPECT_EQ(k.voiceMidi.HeldNotes, 1);
    k.Form2.MidiInput1MidiInput();
    EXPECT_EQ(k.Form2.Edit1(), "90 40 64");
    EXPECT_EQ(k.midi.HeldNotes, 0);  // shown only
    const int32_t before = k.engine.StepSampleCount;
    rig.period();
    EXPECT_NE(k.engine.StepSampleCount, before) << "the step clock runs";

    // A Save that keeps the mode keeps the device, and Live's sequencer plays on.
    rig.save(0);
    EXPECT_EQ(rig.made, 3);
    EXPECT_EQ(rig.device->opens, 1);
    EXPECT_TRUE(k.output->running());
}

TEST(LiveModes, ClassicStartedStoppedStaysClassicOverSaveAndGoesLiveWithItsExternalChoice) {
    TempDir tmp;
    ModeRig rig(tmp.path("Korvane/Korvane3.INI"));
    Instrument& k = *rig.k;
    rig.save(1);
    // Stopped, internal: nothing plays until Play, as Classic is.
    EXPECT_FALSE(k.output->running());
    // External in Classic: Save starts the stream for the keyboard.
    k.Form2.RadioButton.setChecked(1);
    rig.save(1);
    EXPECT_EQ(rig.made, 2);
    EXPECT_TRUE(k.output->running());
    // To Live with External: the notes sound with the sequencer stopped, no stream start needed.
    rig.save(0);
    ASSERT_NE(k.live(), nullptr);
    EXPECT_FALSE(k.output->running());
    rig.device->midi(0, {0x90, 60, 100});
    EXPECT_FALSE(silent(rig.period()));
}
