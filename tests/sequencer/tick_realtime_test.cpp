// The step tick and the end of a pass run on the audio thread: they allocate nothing and take
// no lock, whatever the phrase's direction, through phrase changes, a sequence load's hand-over
// and the external mode. Counted by the probes of tests/support/RealtimeProbe.
#include <gtest/gtest.h>

#include "tests/sequencer/SeqRig.h"
#include "tests/support/RealtimeProbe.h"

using namespace korvane;
using korvane::test::RealtimeCount;
using korvane::test::SeqFileRig;

TEST(TickRealtime, TicksPassEndsAndPhraseChangesAllocateNothingAndTakeNoLock) {
    SeqFileRig rig;
    TForm3& w = rig.window;
    SeqData& d = rig.data();
    w.MMLedspin1.setValue(280);  // a tick every 2381 samples
    // Phrases 1..4 of 2..5 steps, one direction each (Alternate and Forward together on 4),
    // stretched and silent steps among them.
    for (int p = 0; p < 4; ++p) {
        d.PhraseSteps[p] = 2 + p;
        d.PhraseForward[p] = p == 0 || p == 3;
        d.PhraseAlternate[p] = p == 3;
        d.PhraseReverse[p] = p == 1;
        d.PhraseRandom[p] = p == 2;
        d.PhraseGate[p] = 4000 + 9000 * p;
        d.SeqStretch[p][1] = 1;
        d.SeqPlay[p][0] = p != 2;
    }
    w.LEDButton20.click();

    RealtimeCount render, direct;
    int16_t buffer[kBufferSamples];
    int phraseChanges = 0;
    int32_t lastPhrase = rig.store.CurPhrase;
    for (int b = 0; b < 2400; ++b) {
        // The user-interface side, between buffers: the next phrase queued, a load now and
        // then (its hand-over happens in the render loop), the external mode for a while.
        if (b % 9 == 0) w.phraseButton(1 + (b / 9) % 4).click();
        if (b % 500 == 250) {
            rig.file.GetCurSeq();
            rig.file.RestoreSeq();
        }
        rig.panel.RadioButton1 = !(b >= 1800 && b < 2000);
        render.during([&] { rig.engine.render(buffer, kBufferSamples); });
        if (rig.store.CurPhrase != lastPhrase) ++phraseChanges;
        lastPhrase = rig.store.CurPhrase;
        w.poll();
    }
    // The tick and the end of a pass called directly, as the render loop calls them.
    for (int i = 0; i < 200; ++i) {
        direct.during([&] {
            rig.clock.MMHiTimer1Timer();
            rig.clock.DoneSeq();
        });
        if (i % 50 == 0) w.poll();  // the window's queue overflows in between: dropped, not grown
    }
    w.poll();

    EXPECT_EQ(render.allocations, 0);
    EXPECT_EQ(render.locks, 0);
    EXPECT_EQ(direct.allocations, 0);
    EXPECT_EQ(direct.locks, 0);
    EXPECT_GT(phraseChanges, 10);
}
