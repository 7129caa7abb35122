#include "audio/WavWriter.h"

#include <unistd.h>

#include <cstring>

#include "files/LittleEndian.h"

namespace korvane {

namespace {

void put32(uint8_t* p, uint32_t v) { putLE32(p, 0, v); }
void put16(uint8_t* p, uint16_t v) { putLE16(p, 0, v); }

}  // namespace

WavWriter::~WavWriter() { close(); }

void WavWriter::header(uint8_t out[kHeaderBytes], uint32_t n, bool finished) {
    std::memcpy(out + 0, "RIFF", 4);
    put32(out + 4, finished ? n + 50 : 0);  // the file length less 8
    std::memcpy(out + 8, "WAVE", 4);
    std::memcpy(out + 12, "fmt ", 4);
    put32(out + 16, 18);
    put16(out + 20, 1);      // PCM
    put16(out + 22, 1);      // mono
    put32(out + 24, 44100);  // samples per second
    put32(out + 28, 88200);  // bytes per second
    put16(out + 32, 2);      // block alignment
    put16(out + 34, 16);     // bits per sample
    put16(out + 36, 0);      // no extra format bytes
    std::memcpy(out + 38, "data", 4);
    put32(out + 42, finished ? n : 0);
}

bool WavWriter::open(const std::string& path) {
    close();
    failed_ = false;
    dataBytes_ = 0;
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) return false;
    uint8_t h[kHeaderBytes];
    header(h, 0, false);
    if (std::fwrite(h, 1, sizeof h, file_) != sizeof h) {
        close();
        failed_ = true;
        return false;
    }
    return true;
}

bool WavWriter::append(const uint8_t* bytes, size_t n) {
    if (file_ == nullptr || failed_) return false;
    if (std::fwrite(bytes, 1, n, file_) != n) {
        failed_ = true;
        return false;
    }
    dataBytes_ += static_cast<uint32_t>(n);
    return true;
}

bool WavWriter::finish() {
    if (file_ == nullptr) return false;
    bool ok = !failed_;
    uint8_t fact[kFactBytes];
    std::memcpy(fact, "fact", 4);
    put32(fact + 4, 4);
    put32(fact + 8, dataBytes_ / 2);
    ok = ok && std::fwrite(fact, 1, sizeof fact, file_) == sizeof fact;
    uint8_t h[kHeaderBytes];
    header(h, dataBytes_, true);
    ok = ok && std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(h, 1, sizeof h, file_) == sizeof h;
    ok = ok && std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
    if (std::fclose(file_) != 0) ok = false;
    file_ = nullptr;
    return ok;
}

void WavWriter::close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
}

}  // namespace korvane
