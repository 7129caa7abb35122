/*
 * Turns the bytes of a MIDI file into channel messages stamped with sample positions. readSmf
 * checks the header, then walks the chunks and gives each track chunk to a TrackReader, which
 * appends messages and tempo events, still timed in ticks, to lists shared by the tracks. Both
 * lists are then sorted, and one forward pass turns ticks into samples. The sorting has to come
 * first, because the conversion carries its place in the tempo map along and cannot go back.
 * Errors travel as strings, where an empty one means success, and the first error ends the
 * reading.
 */
#include "midi/SmfReader.h"

#include <algorithm>
#include <cstring>

namespace korvane {

namespace {

using u128 = unsigned __int128;

// Samples past this are refused: no render reaches them, and the arithmetic stays in range.
constexpr int64_t kLatestSample = int64_t{1} << 50;

// The key (tick, track, order) is unique, since order counts up within a track and is shared by
// its messages and tempo events. An unstable sort therefore still gives one fixed result.
struct TimedMessage {
    int64_t tick;
    int track, order;
    SmfMessage m;
};

struct TempoChange {
    int64_t tick;
    int track, order;
    uint32_t usPerQuarter;
};

std::string hex2(uint8_t b) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    return {kHex[b >> 4], kHex[b & 0x0F]};
}

// The four bytes are read most significant first, whatever the byte order of the machine. The
// caller must have checked that they exist.
uint32_t be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Round(num / den), ties to even; den > 0.
u128 roundedQuotient(u128 num, u128 den) {
    // A tie goes to the even quotient: 5 / 2 has q = 2 and r = 1, so it stays 2, while 7 / 2 has q
    // = 3 and becomes 4.
    const u128 q = num / den, r = num % den;
    if (2 * r > den || (2 * r == den && (q & 1) != 0)) return q + 1;
    return q;
}

// Reads one track chunk's events. Positions in messages are offsets into the whole file.
class TrackReader {
public:
    // The range begin to end must lie inside the file. All later bounds checks compare with end,
    // not with the file's size, so a track cannot read into the next chunk.
    TrackReader(std::span<const uint8_t> file, size_t begin, size_t end, int track)
        : file_(file), pos_(begin), end_(end), track_(track) {}

    // Appends to the lists and raises lastTick, so one set of variables collects over several
    // tracks. Returns an empty string on success; after an error the lists may hold part of the
    // track, and the caller must drop them.
    std::string read(std::vector<TimedMessage>& messages, std::vector<TempoChange>& tempos,
                     int64_t& lastTick) {
        int64_t tick = 0;
        int order = 0;
        uint8_t running = 0;     // the status a data byte continues, 0 when none
        bool cancelled = false;  // running status was ended by a meta or system-exclusive event
        while (pos_ < end_) {
            // Error messages give this offset. It marks the delta time first and is moved to the
            // status byte once the delta has been read, so the message points at the part that
            // failed.
            eventStart_ = pos_;
            uint32_t delta = 0;
            if (std::string e = number(delta); !e.empty()) return e;
            tick += delta;
            lastTick = std::max(lastTick, tick);
            if (pos_ >= end_) return fail("event cut off by the end of the track");
            eventStart_ = pos_;
            uint8_t status = file_[pos_];
            // A byte below 0x80 is already the first data byte of a message that reuses the last
            // status. The position is not advanced here, so the data loop below reads this byte
            // again. After 90 3C 40, the bytes 00 3E 40 are a delta of 0 and a second 90 message.
            if (status < 0x80) {
                if (running == 0)
                    return fail(cancelled ? "running status after a meta or system-exclusive event"
                                          : "data byte " + hex2(status) + " with no status before it");
                status = running;
            } else {
                ++pos_;
            }
            if (status == 0xFF) {
                if (pos_ >= end_) return fail("meta event cut off by the end of the track");
                const uint8_t type = file_[pos_++];
                uint32_t length = 0;
                if (std::string e = number(length); !e.empty()) return e;
                // Comparing with the bytes left, instead of adding length to the position, cannot
                // wrap, because pos_ never exceeds end_.
                if (length > end_ - pos_)
                    return fail("meta event of length " + std::to_string(length) +
                                " runs past the end of the track");
                if (type == 0x51) {
                    if (length != 3)
                        return fail("tempo event of length " + std::to_string(length) + ", not 3");
                    const uint32_t us = static_cast<uint32_t>(file_[pos_]) << 16 |
                                        static_cast<uint32_t>(file_[pos_ + 1]) << 8 | file_[pos_ + 2];
                    tempos.push_back({tick, track_, order++, us});
                }
                // The tempo bytes above were read without moving the position, so this one step
                // passes the body of every meta event, known or not.
                pos_ += length;
                running = 0;
                cancelled = true;
                if (type == 0x2F) return {};  // End of Track: anything after it is not part of the track
            } else if (status == 0xF0 || status == 0xF7) {
                // Both kinds carry their length as a variable-length number, so the body is
                // skipped without looking for an end byte.
                uint32_t length = 0;
                if (std::string e = number(length); !e.empty()) return e;
                if (length > end_ - pos_)
                    return fail("system-exclusive event of length " + std::to_string(length) +
                                " runs past the end of the track");
                pos_ += length;
                running = 0;
                cancelled = true;
            } else if (status >= 0xF0) {
                return fail("status byte " + hex2(status) + " is not allowed in a file");
            } else {
                // Program change (Cn) and channel pressure (Dn) have one data byte, the other
                // channel messages two.
                const int dataBytes = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
                if (end_ - pos_ < static_cast<size_t>(dataBytes))
                    return fail("message cut off by the end of the track");
                uint8_t data[2] = {0, 0};
                for (int i = 0; i < dataBytes; ++i) {
                    data[i] = file_[pos_++];
                    if (data[i] >= 0x80) return fail("byte " + hex2(data[i]) + " where a data byte belongs");
                }
                running = status;
                cancelled = false;
                // The sample is 0 for now; readSmf fills it in when the tempo events of all tracks
                // are known.
                messages.push_back({tick, track_, order++, {0, status, data[0], data[1]}});
            }
        }
        // A track that stops at its chunk's end without an End of Track event is accepted too.
        return {};
    }

private:
    // A variable-length number: at most four bytes, seven bits each, high bit set on all but the last.
    std::string number(uint32_t& out) {
        out = 0;
        for (int i = 0; i < 4; ++i) {
            if (pos_ >= end_) return fail("number cut off by the end of the track");
            const uint8_t b = file_[pos_++];
            // Each byte adds seven low bits: 81 48 gives 1 x 128 + 72 = 200. Four bytes make at
            // most 28 bits, which fit in the result.
            out = out << 7 | (b & 0x7F);
            if ((b & 0x80) == 0) return {};
        }
        return fail("variable-length number longer than 4 bytes");
    }

    std::string fail(const std::string& what) const {
        return "track " + std::to_string(track_) + ", byte " + std::to_string(eventStart_) + ": " + what;
    }

    std::span<const uint8_t> file_;
    size_t pos_, end_, eventStart_ = 0;
    int track_;
};

// Starts from a fresh result, so nothing read before the error reaches the caller.
SmfResult failed(std::string why) {
    SmfResult r;
    r.error = std::move(why);
    return r;
}

}  // namespace

SmfResult readSmf(std::span<const uint8_t> bytes) {
    const size_t size = bytes.size();
    if (size < 4 || std::memcmp(bytes.data(), "MThd", 4) != 0)
        return failed("not a MIDI file (no MThd header)");
    // Fourteen bytes are the chunk's name and length (8) and the three header fields (6), which
    // covers the fixed offsets read below.
    if (size < 14) return failed("header chunk cut off at byte " + std::to_string(size));
    const uint32_t headerLength = be32(&bytes[4]);
    // A header longer than 6 is accepted; its extra bytes are passed over when the chunk walk
    // starts at 8 + headerLength.
    if (headerLength < 6)
        return failed("header length " + std::to_string(headerLength) + " is shorter than 6");
    if (headerLength > size - 8)
        return failed("header length " + std::to_string(headerLength) + " runs past the end of the file");
    const uint16_t format = be16(&bytes[8]);
    const uint16_t tracks = be16(&bytes[10]);
    const uint16_t division = be16(&bytes[12]);
    if (format > 1)
        return failed("format " + std::to_string(format) + " files are not supported (only 0 and 1)");
    if (format == 0 && tracks != 1)
        return failed("format 0 file with " + std::to_string(tracks) + " tracks, not 1");
    if (tracks == 0) return failed("file has no tracks");

    // Ticks to samples: sample = Round(ticks-weighted time x num / den).
    const bool smpte = (division & 0x8000) != 0;
    u128 smpteNum = 0, smpteDen = 0;
    if (smpte) {
        // The high byte is a negative number in two's complement: E7 is -25, so fps becomes 25.
        // With 40 ticks per frame, tick 1000 is then 1000 x 44100 / (25 x 40) = sample 44100.
        const int fps = -static_cast<int8_t>(division >> 8);
        const int perFrame = division & 0xFF;
        if (fps != 24 && fps != 25 && fps != 29 && fps != 30)
            return failed("SMPTE timing with " + std::to_string(-fps) +
                          " frames per second (-24, -25, -29 or -30 expected)");
        if (perFrame == 0) return failed("SMPTE timing with 0 ticks per frame");
        // 29 stands for 29.97 frames per second, 30000 / 1001.
        smpteNum = static_cast<u128>(kSmfSampleRate) * (fps == 29 ? 1001 : 1);
        smpteDen = static_cast<u128>(fps == 29 ? 30000 : fps) * perFrame;
    } else if (division == 0) {
        return failed("division of 0 ticks per quarter note");
    }

    std::vector<TimedMessage> messages;
    std::vector<TempoChange> tempos;
    int64_t lastTick = 0;
    size_t pos = 8 + headerLength;
    // The counter moves only for track chunks, so other chunks do not use up the declared number.
    // The walk still ends, since each pass moves at least 8 bytes on, and whatever follows the
    // last declared track is not looked at.
    for (int track = 1; track <= tracks;) {
        if (pos >= size)
            return failed("file ends at byte " + std::to_string(size) + " before track " +
                          std::to_string(track) + " of " + std::to_string(tracks));
        if (size - pos < 8) return failed("chunk header cut off at byte " + std::to_string(size));
        const uint32_t length = be32(&bytes[pos + 4]);
        // The check above guarantees 8 bytes from pos on, so this subtraction cannot wrap.
        if (length > size - pos - 8)
            return failed("chunk at byte " + std::to_string(pos) + " has length " + std::to_string(length) +
                          " but only " + std::to_string(size - pos - 8) + " bytes follow");
        const size_t begin = pos + 8, end = begin + length;
        if (std::memcmp(&bytes[pos], "MTrk", 4) == 0) {
            TrackReader reader(bytes, begin, end, track);
            if (std::string e = reader.read(messages, tempos, lastTick); !e.empty()) return failed(e);
            ++track;
        }
        // Chunks of other types are skipped, as the format asks.
        pos = end;
    }

    const auto byTime = [](const auto& a, const auto& b) {
        if (a.tick != b.tick) return a.tick < b.tick;
        if (a.track != b.track) return a.track < b.track;
        return a.order < b.order;
    };
    std::sort(messages.begin(), messages.end(), byTime);
    std::sort(tempos.begin(), tempos.end(), byTime);

    // Walks forward through the tempo map: elapsed = the sum of ticks x microseconds per quarter.
    size_t nextTempo = 0;
    int64_t segmentTick = 0;
    uint32_t tempo = 500000;
    u128 elapsed = 0;
    bool tooLate = false;
    // Must be called with ticks that never go down, because it moves the shared tempo state
    // forward. With 480 ticks per quarter and a tempo of 250000 at tick 480, tick 960 gives 480 x
    // 500000 + 480 x 250000 = 360000000; times 44100 and divided by 480 x 1000000, that is sample
    // 33075.
    auto sampleAt = [&](int64_t tick) -> int64_t {
        u128 n;
        if (smpte) {
            n = roundedQuotient(static_cast<u128>(tick) * smpteNum, smpteDen);
        } else {
            // Of several tempo events at one tick, the last in sort order counts from there on,
            // since the segments between them are zero ticks long.
            for (; nextTempo < tempos.size() && tempos[nextTempo].tick < tick; ++nextTempo) {
                elapsed += static_cast<u128>(tempos[nextTempo].tick - segmentTick) * tempo;
                segmentTick = tempos[nextTempo].tick;
                tempo = tempos[nextTempo].usPerQuarter;
            }
            const u128 at = elapsed + static_cast<u128>(tick - segmentTick) * tempo;
            n = roundedQuotient(at * static_cast<u128>(kSmfSampleRate),
                                static_cast<u128>(division) * 1000000u);
        }
        // The lambda can only return a sample, so it sets a flag that is checked after the pass.
        if (n > static_cast<u128>(kLatestSample)) {
            tooLate = true;
            return kLatestSample;
        }
        return static_cast<int64_t>(n);
    };

    SmfResult r;
    r.messages.reserve(messages.size());
    for (const TimedMessage& t : messages) {
        SmfMessage m = t.m;
        m.sample = sampleAt(t.tick);
        r.messages.push_back(m);
    }
    // lastTick is no smaller than any message's tick, so this call keeps the forward order if it
    // comes last.
    r.endSample = sampleAt(lastTick);
    if (tooLate)
        return failed("an event lies more than " + std::to_string(kLatestSample / kSmfSampleRate) +
                      " seconds in");
    return r;
}

}  // namespace korvane
