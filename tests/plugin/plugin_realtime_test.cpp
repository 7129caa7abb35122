// The plugin's run() allocates nothing and takes no lock, through everything a block can
// carry: notes, every kind of port change, Play and Stop, the host's transport starting,
// changing tempo and stopping, file loads taken at block starts, the window's step edits and
// its asking for what is loaded; at 44100 and through the resampler. Counted by the probes of tests/support/RealtimeProbe around run() alone.
#include <gtest/gtest.h>

#include <random>

#include "files/SeqRecord.h"
#include "tests/plugin/PluginRig.h"
#include "tests/plugin/TestPatch.h"
#include "tests/support/RealtimeProbe.h"

using namespace korvane;
using namespace korvane::test;

TEST(PluginRealtime, RunAllocatesNothingAndTakesNoLock) {
    korvane::testing::TempDir tmp;
    TestPatch().writeFile(tmp.path("p.kvp"));
    {
        SeqRecord r;
        r.SeqTempo = 200;
        const auto b = r.bytes();
        korvane::testing::writeAll(tmp.path("s.kvs"), {b.begin(), b.end()});
        korvane::testing::writeAll(tmp.path("b.kvb"), korvane::testing::Bytes(5328, 1));
    }
    const char* files[][2] = {{"urn:korvane:lv2:instrument#loadPatch", "p.kvp"},
                              {"urn:korvane:lv2:instrument#loadSequence", "s.kvs"},
                              {"urn:korvane:lv2:instrument#loadState", "b.kvb"}};
    const char* knobs[] = {"cutoff", "resonance", "vol_sustain", "osc1_wave", "lfo1_rate", "delay_time", "glide"};
    for (double rate : {44100.0, 48000.0}) {
        Lv2Instance in(rate);
        ASSERT_TRUE(in.ok());
        std::mt19937 rng(5);
        RealtimeCount count;
        double beat = 0;
        for (int b = 0; b < 3000; ++b) {
            const uint32_t n = std::uniform_int_distribution<uint32_t>(1, 2048)(rng);
            std::vector<HostEvent> events;
            auto midi = [&](uint8_t s, uint8_t k, uint8_t v) {
                HostEvent e;
                e.frame = std::uniform_int_distribution<uint32_t>(0, n - 1)(rng);
                e.midi[0] = s;
                e.midi[1] = k;
                e.midi[2] = v;
                events.push_back(e);
            };
            if (b % 3 == 0) midi(0x90, static_cast<uint8_t>(40 + b % 40), 100);
            if (b % 5 == 0) midi(0x80, 0, 0);
            if (b % 7 == 0) midi(0xB0, 1, 2);
            std::sort(events.begin(), events.end(), [](auto& x, auto& y) { return x.frame < y.frame; });
            // The transport: rolling in bars 40..80 and 120..150, its tempo moving.
            const bool rolling = (b >= 40 && b < 80) || (b >= 120 && b < 150) || b > 2000;
            if (b % 10 == 0 || b == 40 || b == 80 || b == 120 || b == 150) {
                HostEvent t;
                t.kind = HostEvent::kPosition;
                t.bar = std::floor(beat / 4);
                t.barBeat = beat - 4 * t.bar;
                t.bpm = 100 + b % 60;
                t.speed = rolling ? 1 : 0;
                events.insert(events.begin(), t);
            }
            if (rolling) beat += n * 120.0 / 60 / rate;
            if (b % 19 == 7) {
                // A step edit at the block's start: each field in turn, the phrase reported after it.
                static const char* const fields[] = {"stepNote",   "stepOctave",      "stepPlay",      "stepStretch",
                                                     "phraseSteps", "phraseGate",     "phraseDirection", "currentPhrase",
                                                     "copyPhrase",  "pastePhrase"};
                HostEvent e;
                e.kind = HostEvent::kEdit;
                e.property = std::string("urn:korvane:lv2:instrument#") + fields[(b / 19) % std::size(fields)];
                e.step = 1 + b % 16;
                e.value = std::uniform_int_distribution<int32_t>(0, 40)(rng);
                events.insert(events.begin(), e);
            }
            if (b % 31 == 5) {
                HostEvent get;
                get.kind = HostEvent::kGet;
                events.insert(events.begin(), get);
            }
            if (b % 97 == 13) {
                HostEvent l;
                l.kind = HostEvent::kLoad;
                l.property = files[(b / 97) % 3][0];
                l.path = tmp.path(files[(b / 97) % 3][1]);
                events.push_back(l);
            }
            // Ports: a knob, a switch, a selector every few blocks; Play, tempo, mode, follow.
            if (b % 4 == 0) in.control(knobs[b % 7]) = static_cast<float>(std::uniform_int_distribution<int>(0, 30000)(rng));
            if (b % 11 == 0) in.control("osc_sync") = static_cast<float>(b % 2);
            if (b % 13 == 0) in.control("osc1_fm_source") = static_cast<float>(b % 12);
            if (b % 17 == 0) in.control("seq_tempo") = static_cast<float>(1 + b % 280);
            in.control("follow_host") = (b / 200) % 2 == 0 ? 1.0f : 0.0f;
            in.control("seq_play") = (b / 23) % 2 == 0 ? 1.0f : 0.0f;
            in.control("seq_mode") = (b / 300) % 4 == 3 ? 1.0f : 0.0f;
            in.control("tuning") = (b / 50) % 2 == 0 ? 0.0f : 1.0f;
            in.prepare(events);
            count.during([&] { in.runOnly(n); });
            in.runWorker();
        }
        EXPECT_EQ(count.allocations, 0) << rate;
        EXPECT_EQ(count.locks, 0) << rate;
        EXPECT_GE(in.log().size(), 30u);  // the loads happened
    }
}
