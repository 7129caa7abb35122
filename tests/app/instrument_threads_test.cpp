// The whole instrument with its render loop on a thread of its own, as the output stream's
// service thread runs it, while the user-interface thread plays: MIDI notes, knob turns,
// selectors, phrase changes, and patch, sequence and state loads while the sequencer plays. Under
// ThreadSanitizer (make tsan) every shared value must be handed over without a race.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "app/Instrument.h"
#include "audio/OfflineOutput.h"
#include "tests/TestFiles.h"
#include "tests/files/ScriptedDialog.h"

using namespace korvane;

TEST(InstrumentThreads, UserInterfacePlaysWhileTheRenderThreadRuns) {
    korvane::testing::TempDir tmp;
    korvane::testing::ScriptedDialog dialog;
    auto k = std::make_unique<Instrument>([](Engine& e) { return std::make_unique<OfflineOutput>(e); }, dialog);
    // Files to load: the start-up state, a sequence of another tempo and lengths, a patch.
    dialog.next = tmp.path("a.kvb");
    ASSERT_EQ(k->Form5.SaveState(), SaveResult::kSaved);
    k->Form3.MMLedspin1.setValue(280);
    k->Form3.MMledspin2.setValue(5);
    dialog.next = tmp.path("b.kvs");
    ASSERT_EQ(k->Form5.SaveSeq(), SaveResult::kSaved);
    k->Form1.MMWheel(20).setValue(900);
    dialog.next = tmp.path("c.kvp");
    ASSERT_EQ(k->Form5.SavePatch(), SaveResult::kSaved);

    k->Form1.LEDButton4.click();  // Play: the stream runs
    std::atomic<bool> stop{false};
    std::atomic<long> buffers{0};
    std::thread service([&] {
        std::vector<uint8_t> bytes(2 * kBufferSamples);
        WaveHdr hdr{bytes.data(), static_cast<uint32_t>(bytes.size()), 0};
        while (!stop.load()) {
            bool more = true;
            k->engine.MMWaveOut1BufferLoad(hdr, more);
            ++buffers;
        }
    });

    const char* files[] = {"a.kvb", "b.kvs", "c.kvp"};
    for (int i = 0; i < 600 || buffers < 400; ++i) {
        k->midi.DoEvent(0x90, static_cast<uint8_t>(36 + i % 48), 100);
        k->Form1.MMWheel(1 + i % 42).setValue(i * 37 % 3000);
        k->Form1.comboBox(1 + i % 6).choose(i % 12);
        if (i % 3 == 0) k->Form3.phraseButton(1 + i % 16).click();
        if (i % 2 == 0) k->midi.DoEvent(0x80, 0, 0);
        if (i % 25 == 0) {
            dialog.next = tmp.path(files[(i / 25) % 3]);
            if ((i / 25) % 3 == 0) k->Form5.LoadState();
            if ((i / 25) % 3 == 1) k->Form5.LoadSeq();
            if ((i / 25) % 3 == 2) k->Form5.LoadPatch();
        }
        k->Form3.poll();
        if (i % 10 == 0) std::this_thread::yield();
    }
    stop = true;
    service.join();
    k->Form1.LEDButton4.click();  // Stop, with the render loop at rest
    k->Form3.poll();
    EXPECT_GE(buffers.load(), 400);
    EXPECT_FALSE(k->engine.streamRunning());
}
