// korvane-render --midi and --learn: MIDI files made by another program (MIDIUtil, in the test
// fixture) play at the samples a hand calculation gives, exactly as the same messages in an
// events file; learned controllers move their knobs; malformed files give one line, no output.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "forms/MidiLearn.h"
#include "midi/SmfReader.h"
#include "tests/TestFiles.h"
#include "tools/OfflineRender.h"

using namespace korvane;
using korvane::testing::Bytes;
using korvane::testing::readAll;
using korvane::testing::writeAll;
using korvane::testing::writeText;

namespace {

const std::string kFixtures = KORVANE_MIDI_FIXTURES;

struct Msg {
    int64_t sample;
    const char* bytes;  // as an events file writes them
};

std::string eventsText(const std::vector<Msg>& msgs) {
    std::string text;
    for (const Msg& m : msgs) text += std::to_string(m.sample) + " " + m.bytes + "\n";
    return text;
}

std::vector<Msg> fromFile(const SmfResult& r, std::vector<std::string>& keep) {
    std::vector<Msg> out;
    keep.clear();
    keep.reserve(r.messages.size());
    for (const SmfMessage& m : r.messages) {
        char b[16];
        std::snprintf(b, sizeof b, "%02X %02X %02X", m.status, m.data1, m.data2);
        keep.emplace_back(b);
    }
    for (size_t i = 0; i < r.messages.size(); ++i) out.push_back({r.messages[i].sample, keep[i].c_str()});
    return out;
}

class MidiRenderTest : public ::testing::Test {
protected:
    // Renders; the WAV file's bytes.
    Bytes render(RenderOptions o) {
        o.out = tmp.path("out-" + std::to_string(++count) + ".wav");
        const std::string err = renderOffline(o);
        EXPECT_EQ(err, "");
        return readAll(o.out);
    }
    RenderOptions withEvents(const std::string& text, int64_t samples) {
        const std::string file = tmp.path("events-" + std::to_string(++count) + ".txt");
        writeText(file, text);
        RenderOptions o;
        o.external = true;
        o.events = file;
        o.samples = samples;
        return o;
    }
    korvane::testing::TempDir tmp;
    int count = 0;
};

}  // namespace

TEST_F(MidiRenderTest, TwoTempoChangesPlaceTheNotesAtTheHandCalculatedSamples) {
    // 960 ticks per quarter; 500000 us per quarter, 666666 from beat 2, 400000 from beat 5.
    // Beat 3: 1 s + 666666 us = 73499.97 samples; beat 6.25: 1 + 3 x 0.666666 + 1.25 x 0.4 s
    // = 3.499998 s = 154349.91 samples.
    const std::vector<Msg> expected = {
        {0, "90 3C 64"},     {22050, "80 3C 64"},  {33075, "90 3E 64"},  {44100, "80 3E 64"},
        {73500, "90 40 64"}, {102900, "80 40 64"}, {154350, "90 43 64"}, {163170, "80 43 64"},
    };
    const Bytes file = readAll(kFixtures + "/tempo.mid");
    ASSERT_FALSE(file.empty());
    const SmfResult smf = readSmf(file);
    ASSERT_EQ(smf.error, "");
    std::vector<std::string> keep;
    const std::vector<Msg> got = fromFile(smf, keep);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].sample, expected[i].sample) << i;
        EXPECT_STREQ(got[i].bytes, expected[i].bytes) << i;
    }

    // Without a length: the last event plus two seconds, 163170 + 88200 = 570 buffers exactly.
    RenderOptions o;
    o.external = true;
    o.midi = kFixtures + "/tempo.mid";
    const Bytes viaMidi = render(o);
    EXPECT_EQ(viaMidi.size(), 46 + 2 * 251370u + 12);
    EXPECT_EQ(viaMidi, render(withEvents(eventsText(expected), 251370)));
}

TEST_F(MidiRenderTest, FormatOneTracksMergeAndLearnedControllersMoveTheirKnob) {
    // 100 bpm: a beat is 26460 samples. Track 2 plays channel 1 notes, track 3 channel 2 notes
    // half a beat later (no effect), track 4 sweeps controller 74 every half beat.
    const Bytes file = readAll(kFixtures + "/tracks.mid");
    const SmfResult smf = readSmf(file);
    ASSERT_EQ(smf.error, "");
    EXPECT_EQ(smf.messages.size(), 8u + 8u + 9u);
    EXPECT_EQ(smf.endSample, 26460 * 17 / 4);  // the last channel-2 note-off, beat 4.25

    std::vector<std::string> keep;
    const std::vector<Msg> all = fromFile(smf, keep);
    std::string notesOnly, withKnob;
    for (const Msg& m : all) {
        const std::string bytes = m.bytes;
        if (bytes.rfind("B0 4A ", 0) == 0) {
            const int value = std::stoi(bytes.substr(6), nullptr, 16);
            withKnob += std::to_string(m.sample) + " knob 19 " +
                        std::to_string(MidiLearn::knobPosition(1, 999, static_cast<uint8_t>(value))) + "\n";
        } else if (bytes[1] == '0') {  // channel 1
            notesOnly += std::to_string(m.sample) + " " + bytes + "\n";
            withKnob += std::to_string(m.sample) + " " + bytes + "\n";
        }
    }
    const int64_t length = smf.endSample + 88200;

    RenderOptions o;
    o.external = true;
    o.midi = kFixtures + "/tracks.mid";
    // Unlearned, the controller and the channel-2 notes change nothing.
    EXPECT_EQ(render(o), render(withEvents(notesOnly, length)));

    const std::string ini = tmp.path("Korvane3.INI");
    writeText(ini, "[Audio]\nBuffers=60\n[learn]\nmmwheel19 = 74\n[CC]\nCut-off=74\n");
    o.learn = ini;
    const Bytes learned = render(o);
    EXPECT_EQ(learned, render(withEvents(withKnob, length)));
    EXPECT_NE(learned, render(withEvents(notesOnly, length)));

    // Learned controllers in an events file act the same way.
    RenderOptions e = withEvents("0 B0 4A 00\n13230 B0 4A 7F\n", 44100);
    e.learn = ini;
    EXPECT_EQ(render(e), render(withEvents("0 knob 19 1\n13230 knob 19 999\n", 44100)));
}

TEST_F(MidiRenderTest, EventsFileActionsComeBeforeTheMidiFileMessagesOfTheirBuffer) {
    // The detune turn at sample 440 and the note at sample 0 share the first buffer: the turn goes
    // first, so the note starts detuned.
    Bytes f = {'M', 'T', 'h', 'd', 0,   0, 0, 6, 0, 0, 0,    1,  0,
               96,  'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0x90, 45, 100};
    writeAll(tmp.path("one.mid"), f);
    RenderOptions o = withEvents("440 knob 3 50\n", 44100);
    o.midi = tmp.path("one.mid");
    const Bytes merged = render(o);
    EXPECT_EQ(merged, render(withEvents("0 knob 3 50\n0 90 2D 64\n", 44100)));
    EXPECT_NE(merged, render(withEvents("0 90 2D 64\n0 knob 3 50\n", 44100)));
}

TEST_F(MidiRenderTest, MalformedFilesGiveOneLineAndNoOutput) {
    const Bytes good = readAll(kFixtures + "/tempo.mid");
    ASSERT_GT(good.size(), 40u);
    writeAll(tmp.path("cut.mid"), Bytes(good.begin(), good.begin() + 40));
    Bytes running = {'M', 'T', 'h', 'd', 0,  0,    0,    6,  0,   0,    0,    1,    0,    96,  'M',  'T', 'r',
                     'k', 0,   0,   0,   12, 0x00, 0x90, 60, 100, 0x00, 0xFF, 0x06, 0x01, 'A', 0x10, 60,  0};
    writeAll(tmp.path("running.mid"), running);
    struct Case {
        const char* file;
        const char* line;
    };
    for (const Case c : {Case{"cut.mid", "has length"}, Case{"running.mid", "running status after a meta"},
                         Case{"missing.mid", "cannot read MIDI file"}}) {
        const std::string out = tmp.path("never.wav");
        const std::string err = tmp.path("err.txt");
        const int status = std::system(
            (std::string(KORVANE_RENDER) + " --midi " + tmp.path(c.file) + " --out " + out + " 2>" + err)
                .c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1) << c.file;
        std::ifstream in(err);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.file;
    }
}
