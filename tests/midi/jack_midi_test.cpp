// MIDI input from real ports: a JACK server with the dummy driver, a test client that plays into
// it through RtMidi, and Korvane's port opened by its product name from the device list.
#include <RtMidi.h>
#include <gtest/gtest.h>
#include <jack/jack.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/Instrument.h"
#include "audio/OfflineOutput.h"
#include "audio/StreamSink.h"
#include "audio/WaveOut.h"
#include "midi/RtMidiPort.h"
#include "tests/TestFiles.h"
#include "tests/audio/StreamFixture.h"
#include "tests/files/ScriptedDialog.h"
#include "tests/support/JackServer.h"

using namespace korvane;

namespace {

// A program with one MIDI output port, "<client>:out".
struct Player {
    RtMidiOut out;
    explicit Player(const std::string& client) : out(RtMidi::UNIX_JACK, client) {
        out.openVirtualPort("out");
    }
    void send(std::vector<unsigned char> bytes) { out.sendMessage(&bytes); }
};

// The clients that come ("+name") and go ("-name") on the server, as a patchbay is told of them.
class ClientEvents {
public:
    ClientEvents() : client_(jack_client_open("kvevents", JackNoStartServer, nullptr)) {
        if (client_ == nullptr) return;
        jack_set_client_registration_callback(client_, registered, this);
        jack_activate(client_);
    }
    ~ClientEvents() {
        if (client_ != nullptr) jack_client_close(client_);
    }
    bool ok() const { return client_ != nullptr; }
    std::vector<std::string> seen() {
        std::lock_guard<std::mutex> lock(m_);
        return seen_;
    }

private:
    static void registered(const char* name, int on, void* self) {
        auto& e = *static_cast<ClientEvents*>(self);
        std::lock_guard<std::mutex> lock(e.m_);
        e.seen_.push_back((on ? "+" : "-") + std::string(name));
    }
    jack_client_t* client_;
    std::mutex m_;
    std::vector<std::string> seen_;
};

// What the stream played, buffer by buffer, told without waiting or allocating.
class PlayedLevels : public StreamSink {
public:
    void streamOpened() override {}
    void streamClosed() override {}
    void bufferPlayed(const uint8_t* bytes, uint32_t n) override {
        int peak = 0;
        for (uint32_t i = 0; i + 1 < n; i += 2)
            peak = std::max(peak, std::abs(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8)));
        if (peak > 0) sounding.fetch_add(1);
        silentRun.store(peak > 0 ? 0 : silentRun.load() + 1);
    }
    std::atomic<int> sounding{0};   // buffers with sound in them
    std::atomic<int> silentRun{0};  // silent buffers since the last one with sound
};

class JackMidi : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.ok()) << "jackd did not start"; }

    void startKorvane(const Instrument::OutputFactory& makeOutput) {
        Instrument::Environment env;
        env.settingsPath = tmp.path("Korvane3.INI");
        auto port = std::make_unique<RtMidiPort>();
        rtPort = port.get();
        env.midiPort = std::move(port);
        k = std::make_unique<Instrument>(makeOutput, dialog, std::move(env));
    }
    void startKorvane() {
        startKorvane([](Engine& e) { return std::make_unique<OfflineOutput>(e); });
    }

    // Opens the device of this product name the way the user does: picked from the list shown
    // by the setup dialog, input enabled, "Save".
    void openFromTheList(const std::string& name) {
        TForm2& s = k->Form2;
        s.Show();
        const auto& items = s.ComboBox1.Items;
        const auto it = std::find(items.begin(), items.end(), name);
        ASSERT_NE(it, items.end()) << name << " is not listed";
        s.ComboBox1.setItemIndex(static_cast<int>(it - items.begin()));
        s.CheckBox1.Checked = false;
        s.MMSpeedButton1Click();
        ASSERT_TRUE(s.MidiOpen);
    }

    // Waits for the next message to arrive and hands what is waiting to DoEvent, as the window's
    // notifier does.
    bool deliver() {
        MidiInbox& inbox = rtPort->inbox();
        if (!inbox.wait(5000)) return false;
        k->Form2.MidiInput1MidiInput();
        return true;
    }

    bool sounding(int midiNote) const {
        return k->engine.VolEnvStage != kRelease && k->engine.Osc2Freq == k->notes.entry(midiNote + 12);
    }

    test::JackServer server;
    PlayedLevels played;  // outlives the stream it listens to
    korvane::testing::TempDir tmp;
    korvane::testing::ScriptedDialog dialog;
    RtMidiPort* rtPort = nullptr;
    std::unique_ptr<Instrument> k;
};

}  // namespace

TEST_F(JackMidi, ADeviceOpenedByItsListedNameDeliversExactBytesAndPlaysTheVoice) {
    startKorvane();
    Player keys("kvkeys");
    openFromTheList("kvkeys:out");
    MidiHandler& m = k->midi;

    struct Step {
        std::vector<unsigned char> bytes;
        const char* shown;
        int32_t held;
        int sounding;  // the note the voice plays, 0 for released
    };
    const Step steps[] = {
        {{0x90, 0x3C, 0x64}, "90 3C 64", 1, 60},  // note-on
        {{0x90, 0x40, 0x64}, "90 40 64", 2, 64},  // last-note priority
        {{0x80, 0x40, 0x40}, "80 40 40", 1, 64},  // a key up while another is held: no change
        {{0xB0, 0x07, 0x7F}, "B0 07 7F", 1, 64},  // a controller is only shown
        {{0x91, 0x3C, 0x64}, "91 3C 64", 1, 64},  // channel 2 is only shown
        {{0x90, 0x3C, 0x00}, "90 3C 00", 0, 0},   // velocity 0: the last key up releases
    };
    for (const Step& s : steps) {
        keys.send(s.bytes);
        ASSERT_TRUE(deliver()) << s.shown << " did not arrive";
        EXPECT_EQ(k->Form2.Edit1(), s.shown);
        EXPECT_EQ(m.HeldNotes, s.held) << s.shown;
        if (s.sounding != 0)
            EXPECT_TRUE(sounding(s.sounding)) << s.shown;
        else
            EXPECT_EQ(k->engine.VolEnvStage, kRelease) << s.shown;
    }

    // Unticking input closes the port: the keyboard is connected to nothing any more, so nothing
    // more can arrive.
    k->Form2.CheckBox1.Checked = true;
    k->Form2.MMSpeedButton1Click();
    EXPECT_EQ(test::JackServer::capture({"jack_lsp", "-c", "kvkeys:out"}), "kvkeys:out\n");
    keys.send({0x90, 0x3C, 0x64});
    EXPECT_FALSE(rtPort->inbox().wait(100));
}

TEST_F(JackMidi, TheDeviceListNamesPortsAsJackDoesAndFollowsWhatIsPluggedIn) {
    startKorvane();
    auto a = std::make_unique<Player>("kvfirst");
    auto b = std::make_unique<Player>("kvsecond");
    const std::vector<std::string> names = rtPort->productNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "kvfirst:out"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "kvsecond:out"), 1);
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& n) { return n.find("Korvane") == 0; }),
              0);  // not its own port
    try {
        rtPort->open("kvthird:out");
        FAIL() << "opened a device that is not there";
    } catch (const MidiError& e) {
        EXPECT_EQ(std::string(e.what()), "MIDI Input Device kvthird:out not installed ");
    }
    EXPECT_FALSE(rtPort->isOpen());

    // A keyboard plugged in while a device is open is listed the next time the dialog is shown.
    openFromTheList("kvfirst:out");
    auto late = std::make_unique<Player>("kvlate");
    k->Form2.Show();
    const auto& items = k->Form2.ComboBox1.Items;
    EXPECT_EQ(std::count(items.begin(), items.end(), "kvlate:out"), 1);
    EXPECT_EQ(k->Form2.ComboBox1.Text(), "kvfirst:out");

    // The server goes away under the open port: listing and closing still work, and opening the
    // device again is the component's error.
    server.stop();
    // (libjack frees the clients of a dead server when the process next connects, so the
    // players go before Korvane looks again.)
    a.reset();
    b.reset();
    late.reset();
    // Korvane hears of it; then another part of the program (the sound output trying again)
    // connects, which frees every client of the dead server.
    ASSERT_TRUE(test::waitFor([&] { return rtPort->jackServerGone(); }));
    { RtMidiIn other(RtMidi::UNIX_JACK, "kvother"); }
    k->Form2.Show();
    k->Form2.CheckBox1.Checked = true;
    k->Form2.MMSpeedButton1Click();
    EXPECT_FALSE(k->Form2.MidiOpen);
    k->Form2.Show();
    EXPECT_TRUE(k->Form2.ComboBox1.Items.empty());
    k->Form2.CheckBox1.Checked = false;
    EXPECT_THROW(k->Form2.MMSpeedButton1Click(), MidiError);
}

// Korvane's clients stay on the server while it runs: one that came and went on every look would
// flicker in every patchbay, and closing clients back to back can hang libjack.
TEST_F(JackMidi, LookingAtTheDevicesAgainAndOpeningOneKeepsKorvanesClientsOnTheServer) {
    startKorvane();
    Player keys("kvkeys");
    k->Form2.Show();
    ClientEvents events;
    ASSERT_TRUE(events.ok());
    for (int i = 0; i < 3; ++i) k->Form2.Show();
    openFromTheList("kvkeys:out");
    k->Form2.CheckBox1.Checked = true;
    k->Form2.MMSpeedButton1Click();
    EXPECT_FALSE(k->Form2.MidiOpen);
    k->Form2.Show();
    // The server tells of clients in the order they come and go: once this one is heard of
    // leaving, everything before it has been told.
    { Player last("kvlast"); }
    ASSERT_TRUE(test::waitFor([&] {
        const std::vector<std::string> s = events.seen();
        return !s.empty() && s.back() == "-kvlast";
    }));
    EXPECT_EQ(events.seen(), (std::vector<std::string>{"+kvlast", "-kvlast"}));
}

TEST_F(JackMidi, ASequencerConnectedToKorvanesOwnPortPlaysANoteThroughTheRunningStream) {
    startKorvane([](Engine& e) { return makeOutputStream(e, AudioSystem::Jack); });
    k->output->setSink(&played);
    Player device("kvdevice");
    Player sequencer("kvseq");
    // "External (MIDI)": Save starts the sound with the sequencer stopped; a short ring keeps
    // the note's way to the speakers short.
    k->Form2.RadioButton.click(1);
    k->Form2.SpinEdit2.type("4");
    openFromTheList("kvdevice:out");
    ASSERT_TRUE(k->output->running());
    EXPECT_FALSE(k->store.SeqRunning);
    ASSERT_EQ(test::JackServer::run({"jack_connect", "kvseq:out", "Korvane MIDI:Korvane"}), 0);

    // The voice starts up in its attack stage; released, it falls silent.
    k->engine.uiReleaseNote();
    ASSERT_TRUE(test::waitFor([&] { return played.silentRun.load() >= 10; })) << "the stream does not play";
    const int before = played.sounding.load();
    sequencer.send({0x90, 0x45, 0x64});
    ASSERT_TRUE(deliver());
    EXPECT_EQ(k->Form2.Edit1(), "90 45 64");
    EXPECT_TRUE(test::waitFor([&] { return played.sounding.load() >= before + 10; }))
        << "the note is not heard";

    sequencer.send({0x80, 0x45, 0x00});
    ASSERT_TRUE(deliver());
    EXPECT_EQ(k->midi.HeldNotes, 0);
    // The release fades to exact silence within about a tenth of a second.
    EXPECT_TRUE(test::waitFor([&] { return played.silentRun.load() >= 20; })) << "the note is not released";
}
