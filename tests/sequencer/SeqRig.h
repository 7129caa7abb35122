// The sequencer wired as the application wires it, around a real engine, with an output stream
// that runs only as far as a test renders it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/OfflineOutput.h"
#include "engine/Engine.h"
#include "files/SharedDialogs.h"
#include "forms/FrontPanel.h"
#include "forms/SeqFile.h"
#include "forms/SequencerSwitches.h"
#include "forms/SequencerWindow.h"
#include "midi/NoteTable.h"
#include "sequencer/OutputControl.h"
#include "sequencer/SeqClock.h"
#include "sequencer/SeqStore.h"
#include "tests/files/ScriptedDialog.h"

namespace korvane::test {

using ManualOutput = OfflineOutput;

inline std::unique_ptr<Engine> makeEngine(PanelPositions& panel) {
    auto engine = std::make_unique<Engine>(panel);
    engine->InitGlobal();
    engine->do_sine_table();
    return engine;
}

// What the render loop did, by sample index from the first rendered sample.
struct Trace {
    std::vector<int64_t> ticks;     // samples on which the step tick ran
    std::vector<int64_t> releases;  // samples on which the volume envelope entered its release
};

struct SeqRig {
    PanelPositions panel;
    std::unique_ptr<Engine> enginePtr = makeEngine(panel);
    Engine& engine = *enginePtr;
    NoteTable notes;
    SeqStore store{engine};
    SeqClock clock{engine, notes, store};
    ManualOutput output{engine};
    TForm3 window{engine, store, clock, output};
    // The main window, whose Show and Play switches are the sequencer's.
    TForm1 form{engine};
    SequencerSwitches switches{window, form.LEDButton3, form.LEDButton4};
    int64_t sampleIndex = 0;

    SeqData& data() { return store.ui(); }

    // One sample at a time, polling the window after every 441 as the offline renderer does.
    Trace render(int64_t n) {
        Trace t;
        int16_t out;
        for (int64_t i = 0; i < n; ++i, ++sampleIndex) {
            const uint8_t before = engine.VolEnvStage;
            engine.render(&out, 1);
            if (engine.StepSampleCount == 0) t.ticks.push_back(sampleIndex);
            if (before != kRelease && engine.VolEnvStage == kRelease) t.releases.push_back(sampleIndex);
            if ((sampleIndex + 1) % kBufferSamples == 0) window.poll();
        }
        window.poll();
        return t;
    }

    // Direct ticks, each followed by a poll; the steps lit, with "|" after a tick that ended a pass.
    std::string play(int ticks) {
        std::string order;
        for (int i = 0; i < ticks; ++i) {
            clock.MMHiTimer1Timer();
            window.poll();
            if (!order.empty()) order += ' ';
            order += std::to_string(clock.litStep());
            if (store.PassEnded) order += " |";
        }
        return order;
    }

    // The table index the oscillators were last given by a note start while no audio had run.
    int playedIndex() const {
        for (int i = NoteTable::kFirst; i <= NoteTable::kLast; ++i)
            if (notes.entry(i) == engine.Osc2Freq) return i;
        return -1;
    }
};

// The same, with the sequence file operations on its store and window.
struct SeqFileRig : SeqRig {
    SharedDialogs dialogs;
    korvane::testing::ScriptedDialog dialog;
    SeqFile file{dialogs, store, window, dialog, nullptr};
};

}  // namespace korvane::test
