// The control without windows (as the plugin has it) and with the window models attached (as
// the program and korvane-render have it) leave the instrument in the same state: the same
// records to save and the same sound, for loads whole, short and out of range, and for the
// controls turned past their ends.
#include "app/InstrumentControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/Instrument.h"
#include "audio/OfflineOutput.h"

namespace korvane {
namespace {

class NoDialog final : public FileDialog {
public:
    std::optional<std::string> run(const DialogSetup&) override { return std::nullopt; }
};

std::unique_ptr<OutputStream> offline(Engine& e) { return std::make_unique<OfflineOutput>(e); }

// The same instrument twice: bare, and inside the window models.
struct Twins {
    Twins() : bare(offline), bareControl(bare), windowed(offline, dialog) { bareControl.start(); }
    InstrumentControl& both(int i) { return i == 0 ? bareControl : windowed.control; }

    // A held note's first 0.2 s, then its release's.
    std::vector<int16_t> sound(int i) {
        InstrumentControl& c = both(i);
        std::vector<int16_t> out(8820);
        c.midiEvent(0x90, 64, 100);
        c.render(out.data(), 4410);
        c.midiEvent(0x80, 64, 0);
        c.render(out.data() + 4410, 4410);
        return out;
    }

    InstrumentCore bare;
    InstrumentControl bareControl;
    NoDialog dialog;
    Instrument windowed;
};

void expectSame(Twins& t, const char* what) {
    EXPECT_EQ(t.both(0).patch(), t.both(1).patch()) << what;
    EXPECT_EQ(t.both(0).sequence().bytes(), t.both(1).sequence().bytes()) << what;
    EXPECT_EQ(t.bare.engine.StepSamples, t.windowed.engine.StepSamples) << what;
    EXPECT_EQ(t.bare.engine.GateSamples, t.windowed.engine.GateSamples) << what;
    const std::vector<int16_t> a = t.sound(0), b = t.sound(1);
    EXPECT_TRUE(std::any_of(a.begin(), a.end(), [](int16_t v) { return v != 0; })) << what;
    EXPECT_EQ(a, b) << what;
}

PatchRecord::Bytes patchBytes() {
    PatchRecord r;
    r.Version = 3;
    for (int n = 1; n <= kWheelCount; ++n) r.Knobs[n - 1] = kKnobRows[n].start;
    r.Knobs[number(Knob::Cutoff) - 1] = 300;
    r.Knobs[number(Knob::Resonance) - 1] = 700;
    r.Knobs[number(Knob::VolSustain) - 1] = 9000;
    r.Knobs[number(Knob::Osc1Wave) - 1] = 2;
    r.Switches[0] = 1;  // LFO 1 retrigger
    r.Selectors[0] = 1;
    r.Selectors[6] = 3;  // the ring modulator's source
    return r.encode();
}

TEST(Control, LoadsGiveTheSameStateWithAndWithoutWindows) {
    struct Case {
        const char* what;
        size_t got;
        void (*spoil)(PatchRecord&);
    };
    const Case cases[] = {
        {"whole", PatchRecord::kSize, [](PatchRecord&) {}},
        {"short: knobs 1..28 only, the rest from the zeroed image", 120, [](PatchRecord&) {}},
        {"knobs past their ends", PatchRecord::kSize,
         [](PatchRecord& r) {
             r.Knobs[number(Knob::Osc1Wave) - 1] = 99;
             r.Knobs[number(Knob::Glide) - 1] = -5;
             r.Knobs[number(Knob::FiltSustain) - 1] = 1 << 30;
         }},
        {"selectors outside their lists", PatchRecord::kSize,
         [](PatchRecord& r) {
             r.Selectors[1] = 12;
             r.Selectors[6] = -1;
         }},
    };
    for (const Case& c : cases) {
        Twins t;
        PatchRecord r = PatchRecord::decode(patchBytes());
        c.spoil(r);
        const PatchRecord::Bytes b = r.encode();
        for (int i = 0; i < 2; ++i) t.both(i).loadPatch(b.data(), c.got);
        expectSame(t, c.what);
    }
}

TEST(Control, TurnsAndSequenceLoadsGiveTheSameStateWithAndWithoutWindows) {
    Twins t;
    SeqRecord seq;
    copySequence(seq, t.bare.store.ui());
    seq.SeqTempo = 400;          // above the spin's range: held to 280
    seq.PhraseGate[0] = 0;       // below the slider's: held to 1
    seq.PhraseSteps[0] = 40;     // held to 16
    seq.SeqNote[0][3] = 99;
    const SeqRecord::Bytes sb = seq.bytes();
    for (int i = 0; i < 2; ++i) {
        InstrumentControl& c = t.both(i);
        c.loadSequence(sb.data(), sb.size());
        c.setKnob(Knob::FiltSustain, 100);
        c.setKnob(Knob::VolDecay, 5000);  // past the end
        c.setKnob(Knob::Osc2Wave, -3);
        c.setSwitch(SoundSwitch::OscSync, true);
        c.select(Selector::CutoffModSource, 7);
        c.select(Selector::Osc1FmSource, 40);  // no such item: nothing changes
        c.setTempo(90);
    }
    for (Selector s : {Selector::CutoffModSource, Selector::Osc1FmSource})
        EXPECT_EQ(t.both(0).selected(s), t.both(1).selected(s));
    expectSame(t, "turned");
}

}  // namespace
}  // namespace korvane
