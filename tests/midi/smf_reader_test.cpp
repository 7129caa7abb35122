// Standard MIDI Files: ticks to samples through the tempo map or SMPTE frames, the order of
// messages, and the one line a malformed file gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "midi/SmfReader.h"

using namespace korvane;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes header(uint16_t format, uint16_t tracks, uint16_t division) {
    return {'M',
            'T',
            'h',
            'd',
            0,
            0,
            0,
            6,
            0,
            static_cast<uint8_t>(format),
            0,
            static_cast<uint8_t>(tracks),
            static_cast<uint8_t>(division >> 8),
            static_cast<uint8_t>(division)};
}

void addTrack(Bytes& file, std::initializer_list<uint8_t> events) {
    const size_t n = events.size();
    file.insert(file.end(), {'M', 'T', 'r', 'k', static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                             static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
    file.insert(file.end(), events);
}

Bytes oneTrack(uint16_t division, std::initializer_list<uint8_t> events) {
    Bytes f = header(0, 1, division);
    addTrack(f, events);
    return f;
}

std::vector<int64_t> samplesOf(const SmfResult& r) {
    std::vector<int64_t> s;
    for (const SmfMessage& m : r.messages) s.push_back(m.sample);
    return s;
}

}  // namespace

TEST(SmfReader, TicksBecomeSamplesThroughTheTempoMap) {
    // 96 ticks per quarter. 500000 us per quarter until tick 96, then 333333 us (180 bpm, not a
    // whole number of samples per tick), then 1000000 us from tick 192.
    const Bytes f =
        oneTrack(96, {0x00, 0x90, 60,   100,                     // tick 0
                      0x60, 0xFF, 0x51, 0x03, 0x05, 0x16, 0x15,  // tick 96: tempo 333333
                      0x00, 0x80, 60,   0,    // tick 96: the new tempo starts here, so still 0.5 s
                      0x30, 0x90, 62,   100,  // tick 144: 0.5 + 48 x 333333 / 96 us
                      0x30, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,  // tick 192: tempo 1000000
                      0x81, 0x00, 0x80, 62,   0,  // tick 320: running on at one second per quarter
                      0x00, 0xFF, 0x2F, 0x00});
    const SmfResult r = readSmf(f);
    ASSERT_EQ(r.error, "");
    // 0.5 s = 22050; 0.5 + 0.1666665 s = 29399.99265 -> 29400; 0.5 + 0.333333 + 128/96 s
    // = 2.16666633... s = 95549.985... -> 95550.
    EXPECT_EQ(samplesOf(r), (std::vector<int64_t>{0, 22050, 29400, 95550}));
    EXPECT_EQ(r.endSample, 95550);
    EXPECT_EQ(r.messages[2].status, 0x90);
    EXPECT_EQ(r.messages[2].data1, 62);
}

TEST(SmfReader, RoundsTheSampleHalfToEven) {
    // SMPTE 25 fps, 80 ticks per frame: tick t lies at 44100 t / 2000 = 22.05 t samples.
    const Bytes f = oneTrack(0xE750, {0x0A, 0x90, 60, 1,    // tick 10: 220.5 -> 220 (even)
                                      0x14, 0x90, 61, 1,    // tick 30: 661.5 -> 662 (even)
                                      0x0A, 0x90, 62, 1});  // tick 40: 882 exactly
    const SmfResult r = readSmf(f);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(samplesOf(r), (std::vector<int64_t>{220, 662, 882}));
}

TEST(SmfReader, SmpteTimingIgnoresTempo) {
    struct Case {
        uint8_t fps;  // the division's first byte, negative
        int64_t sampleOfTick1200;
    };
    // 40 ticks per frame; tick 1200 = 30 frames.
    for (const Case c : {Case{0xE8, 55125},     // 24 fps: 1.25 s
                         Case{0xE7, 52920},     // 25 fps: 1.2 s
                         Case{0xE3, 44144},     // 29.97 fps: 30 x 1001 / 30000 s = 44144.1
                         Case{0xE2, 44100}}) {  // 30 fps: 1 s
        const Bytes f = oneTrack(static_cast<uint16_t>(c.fps << 8 | 40),
                                 {0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x89, 0x30, 0x90, 60, 1});
        const SmfResult r = readSmf(f);
        ASSERT_EQ(r.error, "") << int(c.fps);
        EXPECT_EQ(samplesOf(r), std::vector<int64_t>{c.sampleOfTick1200}) << int(c.fps);
    }
}

TEST(SmfReader, FormatOneMergesTracksByTickThenTrack) {
    Bytes f = header(1, 3, 480);
    addTrack(f, {0x00, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90,  // 250000 us per quarter, for every track
                 0x00, 0xFF, 0x2F, 0x00});
    addTrack(f, {0x83, 0x60, 0x90, 64, 90,  // tick 480
                 0x00, 0xB0, 7, 100});      // tick 480, after the note (same track, later)
    addTrack(f, {0x00, 0xC0, 5,             // tick 0: one data byte
                 0x83, 0x60, 0x91, 40, 1,   // tick 480, after track 2's messages
                 0x00, 0x40, 2,             // running status: 91 40 02
                 0x00, 0xFF, 0x2F, 0x00});
    // Another chunk type is skipped.
    f.insert(f.begin() + 14, {'X', 'y', 'z', 'w', 0, 0, 0, 2, 0xAA, 0xBB});
    const SmfResult r = readSmf(f);
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.messages.size(), 5u);
    const uint8_t expected[5][3] = {
        {0xC0, 5, 0}, {0x90, 64, 90}, {0xB0, 7, 100}, {0x91, 40, 1}, {0x91, 0x40, 2}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(r.messages[i].status, expected[i][0]) << i;
        EXPECT_EQ(r.messages[i].data1, expected[i][1]) << i;
        EXPECT_EQ(r.messages[i].data2, expected[i][2]) << i;
        EXPECT_EQ(r.messages[i].sample, i == 0 ? 0 : 11025) << i;
    }
}

TEST(SmfReader, MalformedFilesGiveOneLineAndNoMessages) {
    const Bytes good = oneTrack(96, {0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00});
    struct Case {
        const char* what;
        Bytes bytes;
        const char* error;
    };
    auto with = [](Bytes b, size_t at, uint8_t v) {
        b[at] = v;
        return b;
    };
    const Case cases[] = {
        {"empty", {}, "not a MIDI file (no MThd header)"},
        {"cut in the header", Bytes(good.begin(), good.begin() + 10), "header chunk cut off at byte 10"},
        {"cut in a chunk", Bytes(good.begin(), good.begin() + 27),
         "chunk at byte 14 has length 12 but only 5 bytes follow"},
        {"cut in a chunk header", Bytes(good.begin(), good.begin() + 18), "chunk header cut off at byte 18"},
        {"bad track length", with(good, 21, 40), "chunk at byte 14 has length 40 but only 12 bytes follow"},
        {"bad header length", with(good, 7, 4), "header length 4 is shorter than 6"},
        {"missing track", with(good, 11, 2), "format 0 file with 2 tracks, not 1"},
        {"format 2", with(good, 9, 2), "format 2 files are not supported (only 0 and 1)"},
        {"division 0", with(good, 13, 0), "division of 0 ticks per quarter note"},
        {"bad SMPTE rate", with(good, 12, 0xE5),
         "SMPTE timing with -27 frames per second (-24, -25, -29 or -30 expected)"},
        {"running status across a meta event",
         oneTrack(96, {0x00, 0x90, 60, 100, 0x00, 0xFF, 0x01, 0x01, 'x', 0x60, 60, 0}),
         "track 1, byte 32: running status after a meta or system-exclusive event"},
        {"data byte first", oneTrack(96, {0x00, 0x3C, 0x64}),
         "track 1, byte 23: data byte 3C with no status before it"},
        {"long number", oneTrack(96, {0x81, 0x82, 0x83, 0x84, 0x05, 0x90, 60, 1}),
         "track 1, byte 22: variable-length number longer than 4 bytes"},
        {"message cut by the track's end", oneTrack(96, {0x00, 0x90, 60}),
         "track 1, byte 23: message cut off by the end of the track"},
        {"meta longer than its track", oneTrack(96, {0x00, 0xFF, 0x01, 0x05, 'a'}),
         "track 1, byte 23: meta event of length 5 runs past the end of the track"},
        {"short tempo", oneTrack(96, {0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1}),
         "track 1, byte 23: tempo event of length 2, not 3"},
        {"system message", oneTrack(96, {0x00, 0xF8}),
         "track 1, byte 23: status byte F8 is not allowed in a file"},
        {"status in a data byte", oneTrack(96, {0x00, 0x90, 0x90, 1}),
         "track 1, byte 23: byte 90 where a data byte belongs"},
    };
    for (const Case& c : cases) {
        const SmfResult r = readSmf(c.bytes);
        EXPECT_EQ(r.error, c.error) << c.what;
        EXPECT_TRUE(r.messages.empty()) << c.what;
    }
    EXPECT_EQ(readSmf(good).error, "");
}

TEST(SmfReader, EveryPrefixOfAFileIsReadWithoutReadingPastIt) {
    // Each truncation is its own allocation, so a read past the end shows under a sanitizer.
    Bytes f = header(1, 2, 96);
    addTrack(
        f, {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xF0, 0x02, 0x7E, 0xF7, 0x00, 0xFF, 0x2F, 0x00});
    addTrack(f, {0x00, 0x90, 60, 100, 0x81, 0x00, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00});
    for (size_t n = 0; n < f.size(); ++n) {
        const std::vector<uint8_t> prefix(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_NE(readSmf(prefix).error, "") << n;
    }
    EXPECT_EQ(readSmf(f).error, "");
}
