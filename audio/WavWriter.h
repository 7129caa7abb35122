// A WAV file in the recording layout: RIFF/WAVE, an 18-byte "fmt " chunk (PCM, mono, 44100 Hz,
// 16-bit), the "data" chunk, then a "fact" chunk with the sample count. The header goes out when
// the file is opened with both sizes 0; finish() writes the sizes and the "fact" chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/SaveFile.h"

namespace korvane {

class WavWriter {
public:
    static constexpr uint32_t kHeaderBytes = 46;  // up to the first sample
    static constexpr uint32_t kFactBytes = 12;
    // The RIFF size (the file length less 8) is 32 bits: this many sample bytes at most.
    static constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 50 - 1;

    // bufferBytes: appends are gathered up to this many bytes before they are written; 0 writes
    // each append at once, so a process that dies loses nothing it appended.
    explicit WavWriter(size_t bufferBytes = 1 << 16);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates (or replaces) the file and writes the header. False, with errno set, if it cannot.
    bool open(const std::string& path);
    // Starts a save to path as every save does (files/SaveFile.h): an unnamed file in path's
    // folder, with the header written; moveIntoPlace() then gives it path's name (or that of
    // the regular file a symbolic link at path names). False, with error() saying why, when path
    // is neither absent nor a regular file or the file cannot be made.
    bool openBeside(const std::string& path);
    // Puts the file made by openBeside in its place, replacing what is there; appending may go
    // on. False, with error() saying why, when it cannot.
    bool moveIntoPlace();
    // Closes and forgets a file made by openBeside that was never moved into place.
    void discard();
    // Why the last openBeside or moveIntoPlace failed.
    const std::string& error() const { return error_; }

    // Appends sample bytes (16-bit little-endian). False, writing nothing more, once a write fails.
    bool append(const uint8_t* bytes, size_t n);
    // Whether n more sample bytes still fit the 32-bit sizes.
    bool fits(size_t n) const { return dataBytes_ + n <= kMaxDataBytes; }
    // Writes the sizes and the "fact" chunk and closes the file. After a failed write the data
    // is cut back to the last append that reached the file whole, so the header stays true;
    // if the "fact" chunk finds no room, whole appends are dropped from the end to make it.
    // False if anything failed on the way.
    bool finish();
    // Closes without finishing (the sizes stay 0), writing what it still holds.
    void close();

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    uint32_t dataBytes() const { return static_cast<uint32_t>(dataBytes_); }
    bool failed() const { return failed_; }
    // Bytes appended but still held here, not yet written to the file.
    size_t unwritten() const { return buffer_.size(); }

    // The 46 header bytes: with the sizes for n data bytes once finished, with zero sizes before.
    static void header(uint8_t out[kHeaderBytes], uint32_t n, bool finished);
    // The 12 bytes of the "fact" chunk for n data bytes.
    static void fact(uint8_t out[kFactBytes], uint32_t n);

private:
    bool start(int fd);
    bool writeOut(const uint8_t* bytes, size_t n);
    bool flush();

    size_t capacity_;
    std::vector<uint8_t> buffer_;
    int fd_ = -1;
    SaveFile save_;
    std::string error_;
    uint64_t dataBytes_ = 0;  // appended
    uint64_t whole_ = 0;      // appended and all of it in the file, at an append's end
    uint64_t lastAppend_ = 0;
    bool failed_ = false;
};

}  // namespace korvane
