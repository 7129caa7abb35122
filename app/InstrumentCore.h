// The instrument without any window: the voice, the note table and MIDI note handling, the
// sequencer, and the stream that plays it. Every host holds one; the desktop application and
// korvane-render put the window models around it (Instrument), the plugin uses it alone.
#pragma once

#include <functional>
#include <memory>

#include "audio/OutputStream.h"
#include "audio/WaveFileRecorder.h"
#include "engine/Engine.h"
#include "engine/PanelPositions.h"
#include "midi/MidiHandler.h"
#include "midi/NoteTable.h"
#include "sequencer/SeqClock.h"
#include "sequencer/SeqStore.h"

namespace korvane {

class InstrumentCore {
public:
    using OutputFactory = std::function<std::unique_ptr<OutputStream>(Engine&)>;

    // makeOutput makes the stream that plays what the engine renders.
    explicit InstrumentCore(const OutputFactory& makeOutput);
    InstrumentCore(const InstrumentCore&) = delete;
    InstrumentCore& operator=(const InstrumentCore&) = delete;

    PanelPositions positions;
    Engine engine{positions};
    WaveFileRecorder MMWaveFile1;  // the stream's sink: outlives it
    std::unique_ptr<OutputStream> output;
    NoteTable notes;
    MidiHandler midi{engine, notes};
    SeqStore store{engine};
    SeqClock clock{engine, notes, store};
};

}  // namespace korvane
