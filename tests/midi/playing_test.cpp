// Playing from MIDI: the channel the input listens to, the pitch wheel and velocity, measured
// in what the voice renders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "forms/Keyboards.h"
#include "midi/MidiHandler.h"
#include "midi/NoteTable.h"
#include "midi/Tuning.h"
#include "tests/engine/VoiceFixture.h"
#include "tests/support/ToneMeasure.h"

using namespace korvane;

namespace {

struct Player {
    test::Voice voice;
    NoteTable notes;
    MidiHandler midi{voice.e(), notes};

    explicit Player(PlayingOptions options = {}) {
        midi.setOptions(options);
        voice.e().ReleaseNote();
    }
    Engine& e() { return voice.e(); }
    bool playing() { return e().VolEnvStage != kRelease; }

    // The oscillator 1 frequency the voice plays, from its phase's advance over one sample.
    double osc1Hz() {
        voice.sample();
        const uint32_t before = e().Osc1Phase;
        voice.sample();
        return ((e().Osc1Phase - before) & 0x3FFFFFFFu) * 44100.0 / 1073741824.0;
    }
};

double measuredHz(const std::vector<int16_t>& s) { return korvane::testing::measuredHz(s.data(), s.size()); }

uint8_t lsb(int position) { return static_cast<uint8_t>(position & 0x7F); }
uint8_t msb(int position) { return static_cast<uint8_t>(position >> 7); }

PlayingOptions withBend(int range) {
    PlayingOptions o;
    o.bendRange = range;
    return o;
}

}  // namespace

TEST(Playing, DefaultsAreTheClassicOnesAndLiveDiffersWhereAsked) {
    const PlayingOptions classic = PlayingOptions::defaults(false), live = PlayingOptions::defaults(true);
    EXPECT_EQ(classic.channel, 1);
    EXPECT_EQ(classic.bendRange, 0);
    EXPECT_EQ(live.channel, PlayingOptions::kOmni);
    EXPECT_EQ(live.bendRange, 2);
    for (const PlayingOptions& o : {classic, live}) {
        EXPECT_EQ(o.velocityVolume, 0);
        EXPECT_EQ(o.velocityFilter, 0);
    }
}

TEST(Playing, ChannelFiltering) {
    // Each channel setting against note-on, note-off, pitch wheel and controller messages on
    // channels 1, 2 and 16; system messages belong to no channel and are only shown.
    const int32_t settings[] = {1, 2, 16, PlayingOptions::kOmni};
    for (const int32_t setting : settings) {
        for (const int channel : {1, 2, 16}) {
            PlayingOptions o = withBend(2);
            o.channel = setting;
            Player p(o);
            const bool listens = setting == PlayingOptions::kOmni || setting == channel;
            const auto c = static_cast<uint8_t>(channel - 1);
            int controllers = 0;
            p.midi.OnController = [&](uint8_t, uint8_t) { ++controllers; };

            p.midi.DoEvent(0x90 | c, 69, 100);
            EXPECT_EQ(p.playing(), listens) << setting << " " << channel;
            EXPECT_EQ(p.midi.HeldNotes, listens ? 1 : 0);
            p.midi.DoEvent(0xE0 | c, 0x7F, 0x7F);
            EXPECT_EQ(p.e().PitchBend != 1.0L, listens) << setting << " " << channel;
            p.midi.DoEvent(0xB0 | c, 74, 10);
            EXPECT_EQ(controllers, listens ? 1 : 0);
            p.midi.DoEvent(0x80 | c, 69, 0);
            EXPECT_FALSE(p.playing());
            EXPECT_EQ(p.midi.Edit1, MidiHandler::messageText(0x80 | c, 69, 0));
            // The same note-off on another channel never releases a note this setting played.
            p.midi.DoEvent(0x90 | c, 69, 100);
            p.midi.DoEvent(channel == 2 ? 0x80 : 0x81, 69, 0);
            EXPECT_EQ(p.playing(), listens && setting != PlayingOptions::kOmni);
            p.midi.DoEvent(0xF8, 0, 0);
            EXPECT_EQ(p.midi.Edit1, "F8 00 00");
        }
    }
}

TEST(Playing, BendSweepMeasured) {
    // Both oscillators, each through its own octave and semitone knobs, against the exact
    // bend: A 220 Hz (the table's MIDI 69) times 2^(range x offset / 12 semitones).
    struct Point {
        int position;
        double offset;  // of the range
    };
    const Point sweep[] = {{0, -1.0},   {1024, -0.875},     {4096, -0.5},           {8191, -1 / 8192.0},
                           {8192, 0.0}, {8193, 1 / 8191.0}, {12288, 4096 / 8191.0}, {16383, 1.0}};
    for (const int range : {1, 2, 12, 24}) {
        Player p(withBend(range));
        p.voice.knob(4, 1);  // oscillator 2 an octave up
        p.midi.DoEvent(0x90, 69, 100);
        for (const Point& pt : sweep) {
            p.midi.DoEvent(0xE0, lsb(pt.position), msb(pt.position));
            const double want = 220.0 * std::exp2(range * pt.offset / 12.0);
            // One step of the 30-bit phase is 4.1e-5 Hz.
            EXPECT_NEAR(p.osc1Hz(), want, 5e-5) << range << " at " << pt.position;
            p.voice.sample();
            const uint32_t before = p.e().Osc2Phase;
            p.voice.sample();
            EXPECT_NEAR(((p.e().Osc2Phase - before) & 0x3FFFFFFFu) * 44100.0 / 1073741824.0, 2 * want, 5e-5);
        }
    }
    // In the sound: a sine at 440 Hz bent a whole tone each way.
    Player p(withBend(2));
    p.voice.knob(29, test::kOscSine);
    p.voice.knob(30, test::kOscSine);
    p.midi.DoEvent(0x90, 81, 127);
    for (const Point& pt : {sweep[0], sweep[4], sweep[7]}) {
        p.midi.DoEvent(0xE0, lsb(pt.position), msb(pt.position));
        p.voice.samples(441);
        const double hz = measuredHz(p.voice.samples(kSampleRate));
        EXPECT_NEAR(hz, 440.0 * std::exp2(2 * pt.offset / 12.0), 0.05) << pt.position;
    }
}

TEST(Playing, BendHoldsAcrossNotesAndMultipliesGlideAndFm) {
    Player p(withBend(12));
    p.midi.DoEvent(0xE0, 0x7F, 0x7F);  // an octave up
    p.midi.DoEvent(0x90, 69, 100);
    EXPECT_NEAR(p.osc1Hz(), 440.0, 5e-5);
    p.midi.DoEvent(0x90, 81, 100);  // the next note is bent as well
    EXPECT_NEAR(p.osc1Hz(), 880.0, 5e-5);

    // While a glide moves the frequency, the bend multiplies where it has got to.
    p.voice.knob(41, 4400);
    p.midi.DoEvent(0x90, 69, 100);
    p.voice.samples(2000);
    const extended glided = p.e().Osc1Freq;
    EXPECT_GT(glided, 220.0L);
    EXPECT_LT(glided, 440.0L);
    const double bent = p.osc1Hz();
    const double step = static_cast<double>(p.e().GlideStep1);
    EXPECT_NEAR(bent, 2 * (static_cast<double>(glided) - step), 2 * step + 1e-4);
    EXPECT_EQ(p.e().GlideTarget1, 220.0L);  // the target is the note, unbent
}

TEST(Playing, NoBendLeavesEveryIncrementAsItWas) {
    // A range of 0 takes no factor at all; a wheel back at its centre gives exactly 1.
    Player plain, zero(withBend(0)), back(withBend(24));
    for (Player* p : {&plain, &zero, &back}) {
        p->voice.knob(35, 300);  // FM from LFO 1 (the selectors start at "None": from the noise)
        p->e().setSelector(1, 1);
        p->midi.DoEvent(0x90, 60, 100);
    }
    zero.midi.DoEvent(0xE0, 0x7F, 0x7F);
    back.midi.DoEvent(0xE0, 0x00, 0x00);
    for (Player* p : {&plain, &zero, &back}) p->voice.samples(100);
    back.midi.DoEvent(0xE0, 0x00, 0x40);
    EXPECT_EQ(zero.e().PitchBend, 1.0L);
    EXPECT_EQ(back.e().PitchBend, 1.0L);
    // From here the three render the same increments sample for sample.
    for (int i = 0; i < 2000; ++i) {
        const uint32_t a = plain.e().Osc1Phase, b = zero.e().Osc1Phase, c = back.e().Osc1Phase;
        plain.voice.sample();
        zero.voice.sample();
        back.voice.sample();
        const uint32_t want = (plain.e().Osc1Phase - a) & 0x3FFFFFFFu;
        ASSERT_EQ(want, (zero.e().Osc1Phase - b) & 0x3FFFFFFFu) << i;
        ASSERT_EQ(want, (back.e().Osc1Phase - c) & 0x3FFFFFFFu) << i;
    }
}

TEST(Playing, VelocityLevelsMeasured) {
    // The sustained level of a sine at each velocity, with the velocity-to-volume amount at 0,
    // 50 and 100 %: the gain is 1 - amount x (127 - velocity) / 127 of the full level.
    auto peak = [](int amount, int velocity) {
        PlayingOptions o;
        o.velocityVolume = amount;
        Player p(o);
        p.voice.knob(29, test::kOscSine);
        p.voice.knob(30, test::kOscSine);
        p.midi.DoEvent(0x90, 81, static_cast<uint8_t>(velocity));
        p.voice.samples(kSampleRate / 2);
        int level = 0;
        for (const int16_t s : p.voice.samples(kSampleRate / 10)) level = std::max(level, std::abs(int{s}));
        return level;
    };
    const int full = peak(0, 127);
    ASSERT_GT(full, 1000);
    for (const int amount : {0, 50, 100}) {
        for (const int velocity : {127, 100, 64, 32, 1}) {
            const double gain = 1.0 - amount * (127 - velocity) / 12700.0;
            EXPECT_NEAR(peak(amount, velocity), full * gain, full * 0.002 + 2)
                << "amount " << amount << ", velocity " << velocity;
        }
    }
    EXPECT_EQ(VelocityGains::gain(0, 1), VelocityGains::kFull);
    EXPECT_EQ(VelocityGains::gain(100, 127), VelocityGains::kFull);
    EXPECT_EQ(VelocityGains::gain(100, 1), 32768 - 126 * 32768 / 127);
}

TEST(Playing, VelocityToTheFilterEnvelopeOpensTheFilterLessForSoftNotes) {
    // A sawtooth through a closed filter that its envelope opens: the harder the note, the
    // higher the cut-off and the more of the sawtooth passes. With the amount at 0 velocity
    // changes no bit.
    float32 cutoff = 0;
    auto render = [&cutoff](int amount, int velocity) {
        PlayingOptions o;
        o.velocityFilter = amount;
        Player p(o);
        p.voice.knob(19, 20);
        p.voice.knob(21, 16);
        p.midi.DoEvent(0x90, 57, static_cast<uint8_t>(velocity));
        std::vector<int16_t> s = p.voice.samples(kSampleRate / 4);
        cutoff = p.e().filter.FilterF;
        return s;
    };
    auto rms = [](const std::vector<int16_t>& s) {
        double sum = 0;
        for (const int16_t v : s) sum += static_cast<double>(v) * v;
        return std::sqrt(sum / static_cast<double>(s.size()));
    };
    EXPECT_EQ(render(0, 1), render(0, 127));
    const double loud = rms(render(100, 127));
    const float32 loudCutoff = cutoff;
    const double medium = rms(render(100, 64));
    const float32 mediumCutoff = cutoff;
    const double soft = rms(render(100, 1));
    const float32 softCutoff = cutoff;
    EXPECT_EQ(render(100, 127), render(0, 1));
    EXPECT_GT(loudCutoff, mediumCutoff);
    EXPECT_GT(mediumCutoff, softCutoff);
    EXPECT_GT(loud, medium * 1.05) << loud << " " << medium << " " << soft;
    EXPECT_GT(medium, soft * 1.2);
}

TEST(Playing, SilentKeysAreHeldButPlayNothing) {
    Player p;
    Tuning t;
    t.kind = TuningKind::Scala;
    ASSERT_EQ(readScalaScale("two keys of three\n2\n3/2\n2/1\n", t.scale), "");
    KeyboardMapping m;
    ASSERT_EQ(readKeyboardMapping("3\n0\n127\n60\n60\n261.6\n2\n0\nx\n1\n", m), "");
    t.mapping = m;
    p.notes.retune(tuneKeys(t));
    p.midi.DoEvent(0x90, 60, 100);
    EXPECT_TRUE(p.playing());
    p.midi.DoEvent(0x90, 61, 100);  // silent: the voice keeps 60
    EXPECT_EQ(p.e().Osc1Freq, p.notes.entry(72));
    EXPECT_EQ(p.midi.HeldNotes, 2);
    p.midi.DoEvent(0x80, 61, 0);
    EXPECT_TRUE(p.playing());
    p.midi.DoEvent(0x80, 60, 0);
    EXPECT_FALSE(p.playing());
}

TEST(Playing, KeyboardsAndMidiKeysShareOneCountOfHeldKeys) {
    Player p;
    KeyboardNotes notes(p.midi);
    ComputerKeyboard computer(notes);
    KeyboardStrip strip(notes);
    p.midi.DoEvent(0x90, 60, 100);
    EXPECT_TRUE(computer.keyDown('z'));  // C3, the latest note
    EXPECT_EQ(p.e().Osc1Freq, p.notes.entry(48 + 12));
    strip.press(4, 0.5);  // E3
    EXPECT_EQ(p.e().Osc1Freq, p.notes.entry(52 + 12));
    EXPECT_EQ(p.midi.HeldNotes, 3);
    p.midi.DoEvent(0x80, 60, 0);
    computer.keyDown('Z');  // already down: the same key in either case
    EXPECT_EQ(p.midi.HeldNotes, 2);
    EXPECT_TRUE(computer.keyUp('Z'));
    EXPECT_TRUE(p.playing());
    strip.release();
    EXPECT_FALSE(p.playing());
    EXPECT_EQ(p.midi.HeldNotes, 0);
    // Keys that are not the layout's, and releases of keys never pressed, change nothing.
    EXPECT_FALSE(computer.keyDown('a'));
    EXPECT_FALSE(computer.keyDown(U'\u00e9'));
    EXPECT_TRUE(computer.keyUp('q'));
    EXPECT_EQ(p.midi.HeldNotes, 0);
    // The octave shifts stop where the keys would leave MIDI's range.
    for (int i = 0; i < 10; ++i) computer.octaveUp();
    EXPECT_EQ(computer.lowestKey() + ComputerKeyboard::semitone(']'), 48 + 48 + 31);
    for (int i = 0; i < 10; ++i) strip.shiftOctave(1);
    EXPECT_EQ(strip.lowestKey(), 96);
    for (int i = 0; i < 20; ++i) strip.shiftOctave(-1);
    EXPECT_EQ(strip.lowestKey(), 0);
}
