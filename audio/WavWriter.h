// A WAV file in the recording layout: RIFF/WAVE, an 18-byte "fmt " chunk (PCM, mono, 44100 Hz,
// 16-bit), the "data" chunk, then a "fact" chunk with the sample count. The header goes out when
// the file is opened with both sizes 0; finish() writes the sizes and the "fact" chunk.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace korvane {

class WavWriter {
public:
    static constexpr uint32_t kHeaderBytes = 46;  // up to the first sample
    static constexpr uint32_t kFactBytes = 12;

    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates (or replaces) the file and writes the header. False if it cannot.
    bool open(const std::string& path);
    // Appends sample bytes (16-bit little-endian). False, writing nothing more, once a write fails.
    bool append(const uint8_t* bytes, size_t n);
    // Writes the sizes and the "fact" chunk and closes the file. False if any of it failed.
    bool finish();
    // Closes without finishing (the sizes stay 0).
    void close();

    bool isOpen() const { return file_ != nullptr; }
    uint32_t dataBytes() const { return dataBytes_; }
    bool failed() const { return failed_; }

    // The 46 header bytes: with the sizes for n data bytes once finished, with zero sizes before.
    static void header(uint8_t out[kHeaderBytes], uint32_t n, bool finished);

private:
    std::FILE* file_ = nullptr;
    uint32_t dataBytes_ = 0;
    bool failed_ = false;
};

}  // namespace korvane
