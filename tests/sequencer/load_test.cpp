// A sequence load while the sequencer plays reaches the tick as one change.
#include <gtest/gtest.h>

#include <atomic>
#include <utility>
#include <thread>
#include <vector>

#include "files/SeqRecord.h"
#include "tests/files/ScriptedDialog.h"
#include "tests/sequencer/SeqRig.h"

using namespace korvane;
using korvane::test::SeqFileRig;
using korvane::test::SeqRig;

namespace {

// Every step of phrase 1 with one note and octave.
SeqRecord uniform(SeqFile& file, int32_t note, int32_t octave) {
    file.GetCurSeq();
    SeqRecord r = file.CurSeq;
    for (auto& row : r.SeqNote)
        for (auto& v : row) v = note;
    for (auto& row : r.SeqOctave)
        for (auto& v : row) v = octave;
    return r;
}

// Renders until a tick, then one sample more so the glide (1 sample) has reached the new note.
extended renderToNextNote(SeqRig& rig) {
    while (rig.render(1).ticks.empty()) {
    }
    rig.render(1);
    return rig.engine.Osc2Freq;
}

}  // namespace

TEST(SequenceLoad, WhilePlayingTheTickKeepsTheOldContentUntilTheRenderLoopTakesTheNew) {
    SeqFileRig rig;
    SeqFile& file = rig.file;
    const SeqRecord first = uniform(file, 37, 1);
    const SeqRecord second = uniform(file, 1, 5);
    rig.window.LEDButton20.click();
    rig.render(100);

    file.CurSeq = first;
    file.RestoreSeq();
    EXPECT_EQ(rig.store.audio().SeqNote[0][0], 13);
    EXPECT_EQ(rig.store.ui().SeqNote[0][0], 37);
    EXPECT_EQ(rig.window.column(1).MMSlider.Value(), 37);
    // A second load before the render loop took the first replaces it where it waits.
    file.CurSeq = second;
    file.RestoreSeq();
    EXPECT_EQ(rig.store.audio().SeqNote[0][0], 13);
    EXPECT_EQ(rig.store.ui().SeqNote[0][0], 1);

    rig.render(1);
    EXPECT_EQ(&rig.store.audio(), &rig.store.ui());
    EXPECT_EQ(renderToNextNote(rig), rig.notes.entry(1 + 24 + 61));

    // And a load after that goes to the other buffer again.
    file.CurSeq = first;
    file.RestoreSeq();
    EXPECT_NE(&rig.store.audio(), &rig.store.ui());
    EXPECT_EQ(renderToNextNote(rig), rig.notes.entry(37 - 24 + 61));
}

TEST(SequenceLoad, ShowsPhraseOneAlsoWhenTheWindowHadChangesFromTheTickStillToApply) {
    SeqFileRig rig;
    SeqFile& file = rig.file;
    file.GetCurSeq();
    rig.window.LEDButton20.click();
    rig.window.phraseButton(3).click();
    for (int i = 0; i < 16; ++i) rig.clock.MMHiTimer1Timer();  // the pass ends: phrase 3 is current
    ASSERT_EQ(rig.store.CurPhrase, 3);
    file.RestoreSeq();
    rig.window.poll();
    EXPECT_EQ(rig.store.CurPhrase, 1);
    EXPECT_EQ(rig.window.shownPhrase(), 1);
}

namespace {

// Notes what every tick played, on the render thread, into memory set aside beforehand.
class RecordingClock : public SequencerClock {
public:
    RecordingClock(SeqClock& inner, Engine& engine) : inner_(inner), engine_(engine), played_(4000) {}
    void MMHiTimer1Timer() override {
        inner_.MMHiTimer1Timer();
        const int n = count_.load(std::memory_order_relaxed);
        if (n == static_cast<int>(played_.size())) return;
        played_[n] = engine_.GlideUp || engine_.GlideDown ? engine_.GlideTarget2 : engine_.Osc2Freq;
        count_.store(n + 1, std::memory_order_release);
    }
    int count() const { return count_.load(std::memory_order_acquire); }
    extended played(int i) const { return played_[i]; }

private:
    SeqClock& inner_;
    Engine& engine_;
    std::vector<extended> played_;
    std::atomic<int> count_{0};
};

}  // namespace

TEST(SequenceLoad, LoadsRacingTheRenderThreadNeverMixTwoSequences) {
    SeqFileRig rig;
    SeqFile& file = rig.file;
    rig.window.MMLedspin1.setValue(280);
    // Mixing either's note with the other's octave would play index 38 or 115.
    const SeqRecord a = uniform(file, 1, 5);   // index 86
    const SeqRecord b = uniform(file, 30, 1);  // index 67
    RecordingClock recorder(rig.clock, rig.engine);
    rig.engine.setClock(&recorder);
    rig.window.LEDButton20.click();
    // Far shorter steps than any tempo gives: many ticks during every load. Nothing here sets
    // the step length again, as the loaded tempo is the one shown.
    rig.engine.StepSamples = 64;

    std::atomic<bool> stop{false};
    std::thread audio([&] {
        int16_t buffer[kBufferSamples];
        while (!stop.load()) rig.engine.render(buffer, kBufferSamples);
    });
    int loads = 0;
    while (recorder.count() < 4000 || loads < 2000) {
        file.CurSeq = loads % 2 == 0 ? a : b;
        file.RestoreSeq();
        rig.window.poll();
        ++loads;
        // Keep the hand-overs in flight well below the engine's command queue; an odd count
        // makes the last load before a wait alternate between the two sequences.
        if (loads % 7 == 0)
            while (&rig.store.audio() != &rig.store.ui()) std::this_thread::yield();
    }
    stop = true;
    audio.join();
    rig.engine.setClock(&rig.clock);

    const auto indexOf = [&](extended frequency) {
        for (int k = NoteTable::kFirst; k <= NoteTable::kLast; ++k)
            if (rig.notes.entry(k) == frequency) return k;
        return -1;
    };
    bool loaded = false;
    for (int i = 0; i < recorder.count(); ++i) {
        const int index = indexOf(recorder.played(i));
        if (index != 74) loaded = true;
        ASSERT_TRUE(index == 86 || index == 67 || (index == 74 && !loaded))
            << "tick " << i << " index " << index;
    }

    // Which loads the ticks happened to see is up to the scheduler; that each load still
    // arrives after the race is not. Rendered here, the next tick plays the sequence just loaded.
    for (const auto& [record, index] : {std::pair{&a, 86}, std::pair{&b, 67}, std::pair{&a, 86}}) {
        file.CurSeq = *record;
        file.RestoreSeq();
        rig.window.poll();
        while (rig.render(1).ticks.empty()) {
        }
        EXPECT_EQ(&rig.store.audio(), &rig.store.ui());
        EXPECT_EQ(indexOf(rig.engine.GlideUp || rig.engine.GlideDown ? rig.engine.GlideTarget2 : rig.engine.Osc2Freq),
                  index);
    }
}
