// The whole instrument across its threads: the output stream's service thread renders (over the
// silent device, paced in real time) with the sequencer running, a MIDI device's thread sends
// notes, and the user-interface thread takes the MIDI events, turns knobs, picks selectors,
// changes phrases and loads patch, sequence and state files while it plays. Under
// ThreadSanitizer (make tsan) every shared value must be handed over without a race.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "app/Instrument.h"
#include "audio/NullAudioDevice.h"
#include "audio/WaveOut.h"
#include "midi/TestMidiPort.h"
#include "tests/TestFiles.h"
#include "tests/files/ScriptedDialog.h"
#include "tests/support/InstrumentRig.h"

using namespace korvane;

TEST(InstrumentThreads, UserInterfaceAndMidiPlayWhileTheStreamRuns) {
    korvane::testing::TempDir tmp;
    korvane::testing::ScriptedDialog dialog;
    test::KeptOutput<WaveOut, NullAudioDevice> output;
    Instrument::Environment env;
    auto port = std::make_unique<TestMidiPort>(std::vector<std::string>{"Keys"});
    TestMidiPort& keys = *port;
    env.midiPort = std::move(port);
    Instrument k(output.factory(), dialog, std::move(env));
    WaveOut* stream = output.stream;
    // Files to load: the start-up state, a sequence of another tempo and lengths, a patch.
    dialog.next = tmp.path("a.kvb");
    ASSERT_EQ(k.Form5.SaveState(), SaveResult::kSaved);
    k.Form3.MMLedspin1.setValue(280);
    k.Form3.MMledspin2.setValue(5);
    dialog.next = tmp.path("b.kvs");
    ASSERT_EQ(k.Form5.SaveSeq(), SaveResult::kSaved);
    k.Form1.MMWheel(20).setValue(900);
    dialog.next = tmp.path("c.kvp");
    ASSERT_EQ(k.Form5.SavePatch(), SaveResult::kSaved);

    k.Form2.CheckBox1.Checked = false;
    k.Form2.OpenDevs();
    ASSERT_TRUE(keys.started);
    stream->setNumBuffers(4);
    k.Form1.LEDButton4.click();  // Play: the stream runs
    ASSERT_TRUE(stream->running());

    std::atomic<bool> stop{false};
    std::thread device([&] {
        for (int n = 0; !stop.load(); ++n) {
            keys.send({0x90, static_cast<uint8_t>(48 + n % 24), 90});
            keys.send({0x80, static_cast<uint8_t>(48 + n % 24), 0});
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });

    const char* files[] = {"a.kvb", "b.kvs", "c.kvp"};
    for (int i = 0; stream->buffersPlayed() < 60; ++i) {
        k.Form2.MidiInput1MidiInput();
        k.Form1.MMWheel(1 + i % 42).setValue(i * 37 % 3000);
        k.Form1.comboBox(1 + i % 6).choose(i % 12);
        if (i % 3 == 0) k.Form3.phraseButton(1 + i % 16).click();
        if (i % 25 == 0) {
            dialog.next = tmp.path(files[(i / 25) % 3]);
            if ((i / 25) % 3 == 0) k.Form5.LoadState();
            if ((i / 25) % 3 == 1) k.Form5.LoadSeq();
            if ((i / 25) % 3 == 2) k.Form5.LoadPatch();
        }
        k.Form3.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop = true;
    device.join();
    k.Form2.MidiInput1MidiInput();
    k.Form1.LEDButton4.click();  // Stop: returns with the render loop at rest
    k.Form3.poll();
    EXPECT_FALSE(stream->running());
    EXPECT_FALSE(k.engine.streamRunning());
    EXPECT_EQ(k.Form2.Edit1().substr(0, 2), "80");
}
