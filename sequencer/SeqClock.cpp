#include "sequencer/SeqClock.h"

#include "sequencer/OutputControl.h"
#include "sequencer/StepTiming.h"

namespace korvane {

SeqClock::SeqClock(Engine& engine, const NoteTable& notes, SeqStore& store)
    : engine_(engine), notes_(notes), store_(store) {
    engine_.setClock(this);
}

SeqClock::~SeqClock() { engine_.setClock(nullptr); }

void SeqClock::post(WindowEvent::Kind kind, int32_t number) {
    WindowEvent e;
    e.kind = kind;
    e.number = static_cast<int8_t>(number);
    e.heardAt = stream_ != nullptr ? stream_->renderPosition() : 0;
    if (!events_.push(e)) eventsLost_.store(true);
}

void SeqClock::MMHiTimer1Timer() {
    SeqData& d = store_.audio();
    // The window limits a phrase before it plays it; these limits only keep every array access
    // inside the store while a freshly loaded phrase has not been shown yet.
    const int p = limited(store_.CurPhrase, 1, kPhrases);
    int s = limited(store_.CurStep, 1, kSteps);
    const int L = limited(d.PhraseSteps[p - 1], kStepsMin, kStepsMax);
    const int pi = p - 1;

    litStep_ = s;
    post(WindowEvent::kStepLit, s);

    const int32_t note = limited(d.SeqNote[pi][s - 1], kNoteMin, kNoteMax);
    const int32_t octave = limited(d.SeqOctave[pi][s - 1], kOctaveMin, kOctaveMax);
    const int index = note + 12 * (octave - 3) + 61;
    const NoteFreqs f = notes_.Note2Freq(index, engine_.Osc1DetuneHz, engine_.Osc2DetuneHz);
    engine_.StepSampleCount = 0;

    // "External (MIDI)": the notes come from the keyboard and the step stands still.
    if (!engine_.panel.RadioButton1) return;

    const bool stretch = d.SeqStretch[pi][s - 1] != 0;
    engine_.StretchActive = stretch;
    engine_.StretchFirstNote = stretch;
    // A key the tuning leaves silent plays nothing; the step goes on as usual.
    if (d.SeqPlay[pi][s - 1] == 1 && notes_.sounds(index)) engine_.PlayNote(f.Osc1NoteFreq, f.Osc2NoteFreq);

    // Every direction flag that is set applies, in this order.
    bool passEnded = false;
    if (d.PhraseForward[pi] == 1) {
        if (++s > L) {
            s = 1;
            passEnded = true;
        }
    }
    if (d.PhraseAlternate[pi] == 1) {
        if (store_.AltRising) {
            if (++s > L) {
                s = L;
                store_.AltRising = false;
            }
        } else if (--s == 0) {
            s = 1;
            store_.AltRising = true;
            passEnded = true;
        }
    }
    if (d.PhraseReverse[pi] == 1) {
        if (--s == 0) {
            s = L;
            passEnded = true;
        }
    }
    if (d.PhraseRandom[pi] == 1) {
        s = static_cast<int>(engine_.random(static_cast<uint32_t>(L))) + 1;
        const int32_t count = store_.RandomCount + 1;
        if (count > L) {
            store_.RandomCount = 0;
            passEnded = true;
        } else {
            store_.RandomCount = count;
        }
    }
    store_.CurStep = s;
    store_.PassEnded = passEnded;
    if (passEnded) DoneSeq();
}

void SeqClock::DoneSeq() {
    const int32_t p = limited(store_.NextPhrase, 1, kPhrases);
    store_.CurPhrase = p;
    SeqData& d = store_.audio();
    d.limitPhrase(p);
    applyGate(d.PhraseGate[p - 1]);
    post(WindowEvent::kPhraseCurrent, p);
}

void SeqClock::applyTempo(int32_t tempo) {
    engine_.StepSamples = stepSamplesForTempo(limited(tempo, kTempoMin, kTempoMax));
}

void SeqClock::applyGate(int32_t gate) {
    gate = limited(gate, kGateMin, kGateMax);
    engine_.GateSamples = gateSamplesFor(gate, engine_.StepSamples);
    engine_.panel.GateSlider1 = gate;
}

}  // namespace korvane
