// MIDI notes on channel 1: the message text, last-note priority and the held-key count.
#include <gtest/gtest.h>

#include <memory>

#include "engine/Engine.h"
#include "midi/MidiHandler.h"
#include "midi/NoteTable.h"

using namespace korvane;

namespace {

struct MidiRig {
    PanelPositions panel;
    std::unique_ptr<Engine> engine = std::make_unique<Engine>(panel);
    NoteTable notes;
    MidiHandler midi{*engine, notes};
    MidiRig() {
        engine->InitGlobal();
        engine->ReleaseNote();
    }
    // No audio has run, so a note start sets the frequencies directly.
    bool sounding(int midiNote) const {
        return engine->VolEnvStage != kRelease && engine->Osc2Freq == notes.entry(midiNote + 12);
    }
};

}  // namespace

TEST(MidiHandler, ShowsEveryMessageAndPlaysOnlyChannelOneNotes) {
    struct Case {
        uint8_t status, data1, data2;
        const char* text;
        bool plays;
    };
    const Case cases[] = {
        {0x90, 0x3C, 0x64, "90 3C 64", true},  {0x91, 0x3C, 0x64, "91 3C 64", false},  // channel 2
        {0xB0, 0x07, 0x7F, "B0 07 7F", false}, {0xF0, 0x00, 0x00, "F0 00 00", false},
        {0xE0, 0x00, 0x40, "E0 00 40", false},
    };
    for (const Case& c : cases) {
        MidiRig rig;
        rig.midi.DoEvent(c.status, c.data1, c.data2);
        EXPECT_EQ(rig.midi.Edit1, c.text);
        EXPECT_EQ(rig.engine->VolEnvStage != kRelease, c.plays) << c.text;
        EXPECT_EQ(rig.midi.HeldNotes, c.plays ? 1 : 0) << c.text;
    }
}

TEST(MidiHandler, LastNotePriorityReleasedWhenEveryKeyIsUp) {
    MidiRig rig;
    MidiHandler& m = rig.midi;
    m.DoEvent(0x90, 60, 100);
    m.DoEvent(0x90, 64, 100);
    m.DoEvent(0x80, 64, 0);
    EXPECT_EQ(m.HeldNotes, 1);
    EXPECT_TRUE(rig.sounding(64));  // no fall-back to the key still held
    m.DoEvent(0x80, 11, 0);         // the note number of a note-off is not looked at
    EXPECT_EQ(m.HeldNotes, 0);
    EXPECT_EQ(rig.engine->VolEnvStage, kRelease);

    // Velocity 0 is a note-off.
    m.DoEvent(0x90, 69, 90);
    EXPECT_EQ(rig.engine->Osc1Freq, 220.0L);
    m.DoEvent(0x90, 69, 0);
    EXPECT_EQ(m.HeldNotes, 0);
    EXPECT_EQ(rig.engine->VolEnvStage, kRelease);
}

TEST(MidiHandler, AStrayNoteOffLeavesNoNoteHanging) {
    MidiRig rig;
    MidiHandler& m = rig.midi;
    // A key held while the port opened comes up: it matches no note-on.
    m.DoEvent(0x80, 60, 0);
    m.DoEvent(0x90, 60, 0);
    EXPECT_EQ(m.HeldNotes, 0);
    m.DoEvent(0x90, 62, 100);
    EXPECT_TRUE(rig.sounding(62));
    m.DoEvent(0x80, 62, 0);
    EXPECT_EQ(m.HeldNotes, 0);
    EXPECT_EQ(rig.engine->VolEnvStage, kRelease);
}

TEST(MidiHandler, NotesLookUpTheDetunedTableAndReachARunningStreamAtItsNextBuffer) {
    MidiRig rig;
    Engine& e = *rig.engine;
    rig.panel.MMWheel[3] = -50;
    rig.panel.MMWheel[6] = 50;
    e.applyKnob(3);
    e.applyKnob(6);
    rig.midi.DoEvent(0x90, 24, 1);  // index 36
    // Exact in extended arithmetic (a double sum would round the first to 11.428272662509698).
    EXPECT_EQ(e.Osc1Freq, rig.notes.entry(36) - 5.0L);
    EXPECT_EQ(e.Osc2Freq, rig.notes.entry(36) + 5.0L);
    rig.midi.DoEvent(0x90, 0, 1);  // an empty entry plays at 5 Hz, or at a detune of 5 Hz or more
    EXPECT_EQ(e.Osc1Freq, 5.0L);
    EXPECT_EQ(e.Osc2Freq, static_cast<extended>(e.Osc2DetuneHz.load()));

    e.setStreamRunning(true);
    rig.midi.DoEvent(0x80, 0, 0);
    rig.midi.DoEvent(0x80, 0, 0);
    EXPECT_NE(e.VolEnvStage, kRelease);
    int16_t out[4];
    e.render(out, 4);
    EXPECT_EQ(e.VolEnvStage, kRelease);
}
