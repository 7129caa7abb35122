#include "audio/WavWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/LittleEndian.h"
#include "files/SaveFile.h"

namespace korvane {

namespace {

void put32(uint8_t* p, uint32_t v) { putLE32(p, 0, v); }
void put16(uint8_t* p, uint16_t v) { putLE16(p, 0, v); }

}  // namespace

WavWriter::WavWriter(size_t bufferBytes) : capacity_(bufferBytes) {}

WavWriter::~WavWriter() {
    if (save_.isOpen())
        discard();
    else
        close();
}

void WavWriter::header(uint8_t out[kHeaderBytes], uint32_t n, bool finished) {
    std::memcpy(out + 0, "RIFF", 4);
    // 50 is the 38 header bytes after this field plus the 12 of the "fact" chunk, so 1000 sample
    // bytes give 1050.
    put32(out + 4, finished ? n + 50 : 0);  // the file length less 8
    std::memcpy(out + 8, "WAVE", 4);
    std::memcpy(out + 12, "fmt ", 4);
    // The chunk's length: the fields at offsets 20 to 37.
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

void WavWriter::fact(uint8_t out[kFactBytes], uint32_t n) {
    std::memcpy(out, "fact", 4);
    put32(out + 4, 4);
    put32(out + 8, n / 2);
}

// Takes over fd and closes it if the header cannot be written; errno then still tells why,
// although close may change it. Counters and the failure mark start afresh, so one writer can
// serve several files in turn.
bool WavWriter::start(int fd) {
    fd_ = fd;
    failed_ = false;
    dataBytes_ = whole_ = lastAppend_ = 0;
    buffer_.clear();
    buffer_.reserve(capacity_);
    uint8_t h[kHeaderBytes];
    header(h, 0, false);
    if (!writeOut(h, sizeof h)) {
        const int err = errno;
        close();
        failed_ = true;
        errno = err;
        return false;
    }
    return true;
}

bool WavWriter::open(const std::string& path) {
    discard();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    return start(fd);
}

bool WavWriter::openBeside(const std::string& path) {
    discard();
    // A recording gets the permissions of a new file, also where it replaces one.
    error_ = save_.open(path, SaveFile::Permissions::kNew);
    if (!error_.empty()) return false;
    // A descriptor of its own: the file stays open for appending after it is moved into place.
    const int fd = ::dup(save_.fd());
    if (fd < 0 || !start(fd)) {
        error_ = std::strerror(errno);  // start() has closed its descriptor
        save_.discard();
        return false;
    }
    return true;
}

bool WavWriter::moveIntoPlace() {
    error_ = save_.commit();
    return error_.empty();
}

void WavWriter::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buffer_.clear();
    save_.discard();
}

bool WavWriter::writeOut(const uint8_t* bytes, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd_, bytes, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            // A result of 0 sets no errno, so callers that report one get a full disk.
            if (w == 0) errno = ENOSPC;
            failed_ = true;
            return false;
        }
        bytes += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// whole_ moves only when the entire buffer got out. After a failure the held bytes are dropped and
// whole_ still marks the last good end.
bool WavWriter::flush() {
    if (failed_) return false;
    if (buffer_.empty()) return true;
    const bool ok = writeOut(buffer_.data(), buffer_.size());
    buffer_.clear();
    if (ok) whole_ = dataBytes_;
    return ok;
}

bool WavWriter::append(const uint8_t* bytes, size_t n) {
    if (fd_ < 0 || failed_) return false;
    if (capacity_ == 0) {
        if (!writeOut(bytes, n)) return false;
        dataBytes_ += n;
        whole_ = dataBytes_;
    } else {
        // The buffer is emptied before a direct write, which keeps the samples in order. With a
        // capacity of 65536 and 60000 bytes held, 8000 more cause a flush and are then held, while
        // 70000 more cause a flush and go straight to the file.
        if (buffer_.size() + n > capacity_ && !flush()) return false;
        if (n >= capacity_) {
            if (!writeOut(bytes, n)) return false;
            dataBytes_ += n;
            whole_ = dataBytes_;
        } else {
            buffer_.insert(buffer_.end(), bytes, bytes + n);
            dataBytes_ += n;
        }
    }
    lastAppend_ = n;
    return true;
}

bool WavWriter::finish() {
    if (fd_ < 0) return false;
    bool ok = flush();
    uint64_t n = whole_;
    // A device cannot be cut; the sizes written below still say where the recording ends.
    if (!ok && ::ftruncate(fd_, static_cast<off_t>(kHeaderBytes + n)) != 0) ok = false;
    // A full disk may leave no room for the 12 bytes; a shorter recording with a true header
    // is worth more than a longer one without.
    const uint64_t step = std::max<uint64_t>(lastAppend_ & ~uint64_t{1}, 2);
    for (int tries = 0;; ++tries) {
        uint8_t f[kFactBytes];
        fact(f, static_cast<uint32_t>(n));
        if (writeAllAt(fd_, f, sizeof f, static_cast<off_t>(kHeaderBytes + n))) break;
        ok = false;
        if (tries == 8 || n == 0) {
            close();
            return false;
        }
        n -= std::min(n, step);
        if (::ftruncate(fd_, static_cast<off_t>(kHeaderBytes + n)) != 0) {
            close();
            return false;
        }
    }
    uint8_t h[kHeaderBytes];
    header(h, static_cast<uint32_t>(n), true);
    ok = writeAllAt(fd_, h, sizeof h, 0) && ok;
    ok = ::fsync(fd_) == 0 && ok;
    dataBytes_ = n;
    if (::close(fd_) != 0) ok = false;
    fd_ = -1;
    return ok;
}

void WavWriter::close() {
    if (fd_ >= 0) {
        flush();
        ::close(fd_);
    }
    fd_ = -1;
    buffer_.clear();
}

}  // namespace korvane
