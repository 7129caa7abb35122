// Checksums of ten seconds of output for varied patches with notes, glides and knob moves.
// They pin every output bit of the render loop, so that a change made for speed that alters
// any sample fails here.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "bench/HeavyPatch.h"
#include "midi/NoteTable.h"
#include "tests/engine/VoiceFixture.h"

using namespace korvane;
using test::Voice;

namespace {

constexpr int kTenSeconds = 10 * kSampleRate;

// The apply function runs just before sample `at` is rendered, so a change made there is already
// heard in that sample. An event at or beyond kTenSeconds is never applied.
struct Event {
    int at;  // sample index
    std::function<void(Voice&)> apply;
};

// Feeds one sample into a 64-bit FNV-1a hash, low byte first. Splitting by shift rather than
// through memory keeps the checksum the same whatever the host's byte order. The hash depends on
// sequence, so samples must be passed in playing order.
uint64_t fnv1a(uint64_t h, int16_t s) {
    const auto u = static_cast<uint16_t>(s);
    h = (h ^ (u & 0xFF)) * 1099511628211ull;
    return (h ^ (u >> 8)) * 1099511628211ull;
}

// Renders ten seconds in buffers of 441 samples, applying each event before its sample.
uint64_t renderChecksum(Voice& v, std::vector<Event> events) {
    // Stable, so events with the same index run in the order the scenario listed them. An unstable
    // sort could swap, say, a release and a note and change the checksum.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.at < b.at; });
    uint64_t h = 14695981039346656037ull;
    std::vector<int16_t> out(kBufferSamples);
    size_t next = 0;
    for (int done = 0; done < kTenSeconds;) {
        while (next < events.size() && events[next].at <= done) events[next++].apply(v);
        // Cuts the block at the next multiple of the buffer size or at the next event, whichever
        // comes first. With an event at 5000 and done at 4851, the first call renders 149 samples
        // and the next 292, back to the boundary at 5292. The loop above has already applied every
        // due event, so n is at least 1, and it never exceeds the size of out.
        int n = kBufferSamples - done % kBufferSamples;
        if (next < events.size() && events[next].at - done < n) n = events[next].at - done;
        v.engine->render(out.data(), n);
        for (int i = 0; i < n; ++i) h = fnv1a(h, out[i]);
        done += n;
    }
    return h;
}

const NoteTable kNotes;

// The lambda captures by value, so it stays valid after this call returns; the table lookup
// happens only when the event is applied.
Event note(int at, int index, float32 detune1 = 0.0f, float32 detune2 = 0.0f) {
    return {at, [=](Voice& v) {
                const NoteFreqs f = kNotes.Note2Freq(index, detune1, detune2);
                v.e().PlayNote(f.Osc1NoteFreq, f.Osc2NoteFreq);
            }};
}
Event release(int at) {
    return {at, [](Voice& v) { v.e().ReleaseNote(); }};
}
Event knob(int at, int wheel, int32_t position) {
    return {at, [=](Voice& v) { v.knob(wheel, position); }};
}
Event selector(int at, int combo, int item) {
    return {at, [=](Voice& v) { v.e().setSelector(combo, item); }};
}

// A step tick like the sequencer's: a note per step from a list, with the stretch flags.
struct ListClock : SequencerClock {
    // Holds a reference to the engine, so the clock must not be ticked after the engine is gone.
    explicit ListClock(Engine& e) : engine(e) {}
    void MMHiTimer1Timer() override {
        engine.StepSampleCount = 0;
        const int i = step++ % 8;
        // Entries 2 and 3 of each round of eight set both stretch flags, and both hold index 67.
        // The flags are written on every tick, before PlayNote, so entry 4 clears them again.
        const bool stretch = i == 2 || i == 3;
        engine.StretchActive = stretch;
        engine.StretchFirstNote = stretch;
        const NoteFreqs f = kNotes.Note2Freq(kIndexes[i], 0.0f, 0.7f);
        // Entry 5 is a rest: the step count and flags are still updated, but its 60 is never
        // played.
        if (i != 5) engine.PlayNote(f.Osc1NoteFreq, f.Osc2NoteFreq);
    }
    static constexpr int kIndexes[8] = {60, 72, 67, 67, 79, 60, 55, 84};
    Engine& engine;
    int step = 0;
};

// The setup function puts its patch straight onto a fresh voice before rendering starts and
// returns the events to be played over it.
struct Scenario {
    const char* name;
    std::function<std::vector<Event>(Voice&)> setup;
    uint64_t checksum;
};

std::vector<Event> startupNotes(Voice&) {
    std::vector<Event> e;
    for (int i = 0; i < 40; ++i) {
        // 7 and 36 share no factor, so the indexes run 60, 67, 74, 81, 88, 95, 66 and so on
        // through 36 different notes before repeating. Each release comes 5000 samples after its
        // note, 6025 before the next one.
        e.push_back(note(i * 11025, 60 + (i * 7) % 36));
        e.push_back(release(i * 11025 + 5000));
    }
    return e;
}

std::vector<Event> heavy(Voice& v) {
    applyHeavyPatch(v.panel, v.e());
    std::vector<Event> e;
    const int indexes[5] = {57, 69, 64, 45, 76};
    for (int i = 0; i < 20; ++i) {
        e.push_back(note(i * 22050, indexes[i % 5], -2.5f, 1.5f));
        e.push_back(release(i * 22050 + 15000));
    }
    return e;
}

std::vector<Event> glidesSyncLfo(Voice& v) {
    const KnobSetting knobs[] = {
        {29, 3},   {30, 2},    {1, 1},     {4, -1},     {5, 5},     {8, 9000},  {41, 4400}, {38, 100},
        {33, 4},   {23, 2000}, {34, 3},    {24, 300},   {37, 511},  {35, 60},   {32, 0},    {19, 20},
        {20, 700}, {22, 128},  {9, 20000}, {13, 25000}, {12, 1800}, {14, 2200},
    };
    setKnobs(v.panel, v.e(), knobs, static_cast<int>(std::size(knobs)));
    v.panel.LEDButton2 = true;
    v.panel.LEDButton17 = true;
    v.panel.LEDButton23 = true;
    v.e().setSelector(3, kModLfo1);  // osc 2 FM from the random LFO
    v.e().setSelector(4, kModLfo2Neg);
    v.e().setSelector(1, kModVolEnvNeg);
    // The first three notes give frequencies directly instead of through the table, so that the
    // oscillators can move in opposite directions: 300 to 330 against 500 to 480, then 330 to 200
    // against 480 to 700.
    return {
        {0, [](Voice& v) { v.e().PlayNote(300.0L, 500.0L); }},
        {30000, [](Voice& v) { v.e().PlayNote(330.0L, 480.0L); }},  // oscillators move apart
        {60000, [](Voice& v) { v.e().PlayNote(200.0L, 700.0L); }},  // and back
        knob(70000, 5, -7),
        note(90000, 93),
        note(120000, 69),
        knob(125000, 41, 300),
        note(130000, 105),
        release(200000),
        note(260000, 40),
        knob(270000, 1, -3),
        note(300000, 131),
        knob(320000, 33, 0),
        note(380000, 81),
    };
}

std::vector<Event> filterFailures(Voice& v) {
    // The knobs cannot make the filter overflow, so its stages are put into failing states
    // directly: a stage 1 too large for a float, then an output beyond 32 bits.
    const KnobSetting knobs[] = {
        {19, 999},   {20, 950}, {31, 20000}, {42, 250},   {26, 0},
        {27, 22000}, {28, 0},   {25, 32768}, {10, 16000}, {29, 4},
    };
    setKnobs(v.panel, v.e(), knobs, static_cast<int>(std::size(knobs)));
    v.e().setSelector(8, 5);  // ring carrier: noise
    // Takes a pointer to member, so one helper can write any of the filter's stages. The write
    // lands between two samples, like a knob move.
    auto stage = [](int at, float32 LowPassFilter::*s, float32 value) {
        return Event{at, [=](Voice& v) { v.e().filter.*s = value; }};
    };
    // Stage 1 is driven to both signs, at two and at five seconds, and the knob moves between the
    // writes change the settings under which each state plays on.
    return {
        note(0, 57),
        stage(2 * kSampleRate, &LowPassFilter::FilterStage1, 3e38f),
        knob(3 * kSampleRate, 20, 1),
        knob(4 * kSampleRate, 32, 0),
        stage(5 * kSampleRate, &LowPassFilter::FilterStage1, -3e38f),
        knob(6 * kSampleRate, 20, 300),
        knob(7 * kSampleRate, 19, 1),
        stage(8 * kSampleRate, &LowPassFilter::FilterStage2, 1e6f),
        knob(8 * kSampleRate + 5000, 32, 1),
        stage(9 * kSampleRate, &LowPassFilter::FilterStage4, -2e5f),
        note(9 * kSampleRate + 100, 45),
    };
}

std::vector<Event> randomSweeps(Voice& v) {
    // Every 2205 samples a knob, selector or switch takes a value chosen by a fixed generator.
    std::vector<Event> e;
    uint32_t s = 12345;
    // Scales the 32-bit state to 0..n-1 by taking the high half of a 64-bit product: a state of
    // 0x80000000 with n = 6 gives 3. Adding, removing or reordering a draw shifts every later
    // value and so changes the checksum.
    auto next = [&s](uint32_t n) {
        s = s * 1664525u + 1013904223u;
        return static_cast<uint32_t>((static_cast<uint64_t>(s) * n) >> 32);
    };
    for (int at = 0; at < kTenSeconds; at += 2205) {
        // Draws 4 and 5 both fall to the default, so a knob move is twice as likely as any other
        // kind of event.
        switch (next(6)) {
            case 0: {
                // Drawn in a fixed order: the order of a call's arguments differs between compilers.
                const float32 detune2 = (static_cast<float32>(next(101)) - 50) * 0.1f;
                // Both detunes run from -5 to 5 in steps of 0.1.
                const float32 detune1 = (static_cast<float32>(next(101)) - 50) * 0.1f;
                const int index = 12 + static_cast<int>(next(132));
                e.push_back(note(at, index, detune1, detune2));
                break;
            }
            case 1:
                e.push_back(release(at));
                break;
            case 2: {
                // Draws 1 to 7, with 7 standing for selector 8, so selector 7 is never touched.
                // Selector 8 takes items 0 to 5, the others 0 to 11.
                const int combo = 1 + static_cast<int>(next(7));
                e.push_back(
                    selector(at, combo == 7 ? 8 : combo, static_cast<int>(next(combo == 7 ? 6 : 12))));
                break;
            }
            case 3: {
                const bool on = next(2);
                const int which = static_cast<int>(next(3));
                e.push_back({at, [=](Voice& v) {
                                 (which == 0   ? v.panel.LEDButton2
                                  : which == 1 ? v.panel.LEDButton17
                                               : v.panel.LEDButton23) = on;
                             }});
                break;
            }
            default: {
                const int wheel = 1 + static_cast<int>(next(kWheelCount));
                // Both ends of the row's range can be drawn: a row from -3 to 3 would draw 0 to 6
                // and give -3 to 3. Row 0 is never used, as wheels count from 1.
                const KnobRow& r = kKnobRows[wheel];
                e.push_back(knob(
                    at, wheel, r.min + static_cast<int32_t>(next(static_cast<uint32_t>(r.max - r.min + 1)))));
                break;
            }
        }
    }
    (void)v;
    return e;
}

std::vector<Event> sequencerClock(Voice& v) {
    // Shared ownership because setClock gets only a raw pointer, while the std::function that
    // keeps the clock alive must be copyable.
    auto clock = std::make_shared<ListClock>(v.e());
    v.e().setClock(clock.get());
    v.e().StepSamples = 5512;
    // Half of the 5512-sample step.
    v.e().GateSamples = 2756;
    v.panel.GateSlider1 = 16384;
    const KnobSetting knobs[] = {
        {11, 2300},  {13, 12000}, {15, 1500},  {17, 4000}, {21, 64},  {39, 127}, {40, 90},
        {26, 22000}, {27, 11000}, {28, 16384}, {41, 800},  {19, 200}, {20, 600}, {30, 4},
    };
    setKnobs(v.panel, v.e(), knobs, static_cast<int>(std::size(knobs)));
    v.e().setSelector(5, kModVolEnv);
    v.e().setSelector(6, kModFiltEnvNeg);
    return {
        {0, [clock](Voice&) {}},  // keeps the clock alive while the events are
        knob(5 * kSampleRate, 41, 1),
        {7 * kSampleRate, [](Voice& v) { v.panel.GateSlider1 = kGateMax; }},
    };
}

std::vector<Event> heavySequenced(Voice& v) {
    applyHeavySequencedPatch(v.panel, v.e());
    auto sequence = std::make_shared<HeavySequence>(v.e());
    return {{0, [sequence](Voice&) {}}};  // keeps the sequencer alive while the events are
}

}  // namespace

TEST(Golden, TenSecondsOfOutputPerPatch) {
    const Scenario scenarios[] = {
        {"start-up patch, notes", startupNotes, 0xe1eebe0e503bf361ull},
        {"heavy patch, notes and glides", heavy, 0xf5709162693293d8ull},
        {"glides, sync, LFO modulation", glidesSyncLfo, 0xccb3ad0fe76ea13dull},
        {"filter failures, delay time 0", filterFailures, 0x54ba95cc4b4deb70ull},
        {"random knob sweeps", randomSweeps, 0x5c006296a881c2c0ull},
        {"sequencer clock, stretch, gate", sequencerClock, 0x3adf211728373e68ull},
        {"heavy patch played by the sequencer", heavySequenced, 0x2c3371a5eb5bb2b5ull},
    };
    for (const Scenario& s : scenarios) {
        Voice v;
        // Declared after the voice, so the events, and any clock they own that refers to its
        // engine, are destroyed before it. renderChecksum sorts a copy.
        const std::vector<Event> events = s.setup(v);
        const uint64_t h = renderChecksum(v, events);
        EXPECT_EQ(h, s.checksum) << s.name;
        // Printed in the form of the table's literals, ready to paste when a change in sound is
        // intended. EXPECT_EQ lets the remaining scenarios run, so one run reports every mismatch.
        if (h != s.checksum) std::printf("%s: 0x%016llxull\n", s.name, static_cast<unsigned long long>(h));
    }
}
