#include "audio/WavRepair.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/LittleEndian.h"
#include "files/SaveFile.h"

namespace korvane {

namespace {

constexpr size_t kHeader = WavWriter::kHeaderBytes;
constexpr size_t kFact = WavWriter::kFactBytes;

// A "fact" chunk at offset at counting n sample bytes, wholly inside the input.
bool factAt(const uint8_t* b, size_t size, uint64_t at, uint64_t n) {
    // The range tests come first, so size - at cannot wrap and the compare and reads stay inside
    // the input.
    return at <= size && size - at >= kFact && std::memcmp(b + at, "fact", 4) == 0 && getLE32(b, at + 4) == 4 &&
           getLE32(b, at + 8) == n / 2;
}

}  // namespace

WavRepair planWavRepair(const uint8_t* b, size_t size) {
    WavRepair r;
    if (b == nullptr || size < kHeader) {
        r.reason = "too short for a recording's header";
        return r;
    }
    // Every header byte but the two sizes is fixed.
    uint8_t expected[kHeader];
    WavWriter::header(expected, 0, false);
    for (size_t i = 0; i < kHeader; ++i) {
        if ((i >= 4 && i < 8) || i >= 42) continue;
        if (b[i] != expected[i]) {
            r.reason = "not a 16-bit mono 44100 Hz WAVE file in the recording layout";
            return r;
        }
    }
    const uint64_t body = size - kHeader;
    const uint64_t d = getLE32(b, 42), riff = getLE32(b, 4);
    // All the sizes must agree. With 1000 sample bytes, d is 1000, riff is 1050 and the file has
    // 1058 bytes, so body is 1012.
    if (d % 2 == 0 && riff == d + 50 && body == d + kFact && factAt(b, size, kHeader + d, d)) {
        r.result = WavRepair::Result::kComplete;
        r.dataBytes = static_cast<uint32_t>(d);
        return r;
    }
    // A finish cut off after its "fact" chunk left that chunk at the end; otherwise every
    // whole sample after the header is the recording's.
    uint64_t n = body & ~uint64_t{1};
    // A body of 1012 bytes ending in a chunk that counts 500 samples gives n = 1000. Without such
    // a chunk, a body of 1013 gives 1012.
    if (body >= kFact && (body - kFact) % 2 == 0 && factAt(b, size, size - kFact, body - kFact)) n = body - kFact;
    if (n > WavWriter::kMaxDataBytes) {
        r.result = WavRepair::Result::kTooLong;
        r.reason = "more samples than a WAV file can hold";
        return r;
    }
    r.result = WavRepair::Result::kRepair;
    r.dataBytes = static_cast<uint32_t>(n);
    WavWriter::header(r.header, r.dataBytes, true);
    WavWriter::fact(r.fact, r.dataBytes);
    return r;
}

std::string repairWavFile(const std::string& path, std::string& done) {
    // Only a regular file is opened, and without blocking, as every input: a device is not
    // opened for writing at all, a FIFO would wait for a writer.
    struct stat named {};
    if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode))
        return "cannot repair " + path + ": it is " + kindOfFile(named.st_mode);
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "cannot open " + path + ": " + std::strerror(errno);
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        const std::string why = known ? "it is " + kindOfFile(st.st_mode) : std::strerror(errno);
        ::close(fd);
        return "cannot repair " + path + ": " + why;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    WavRepair plan;
    if (size == 0) {
        plan = planWavRepair(nullptr, 0);
    } else {
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        if (map == MAP_FAILED) {
            const int err = errno;
            ::close(fd);
            return "cannot read " + path + ": " + std::strerror(err);
        }
        plan = planWavRepair(static_cast<const uint8_t*>(map), size);
        ::munmap(map, size);
    }
    const std::string samples = std::to_string(plan.dataBytes / 2) + " samples";
    switch (plan.result) {
        case WavRepair::Result::kNotRecording:
        case WavRepair::Result::kTooLong:
            ::close(fd);
            return "cannot repair " + path + ": " + plan.reason + "; left as it is";
        case WavRepair::Result::kComplete:
            ::close(fd);
            done = path + ": already complete, " + samples;
            return {};
        case WavRepair::Result::kRepair:
            break;
    }
    // The samples first end where they are kept and get their "fact" chunk; the sizes go in last.
    const off_t end = static_cast<off_t>(kHeader + plan.dataBytes);
    const bool ok = ::ftruncate(fd, end) == 0 && writeAllAt(fd, plan.fact, kFact, end) && ::fsync(fd) == 0 &&
                    writeAllAt(fd, plan.header, kHeader, 0) && ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    if (!ok) return "cannot write " + path + ": " + std::strerror(err);
    done = path + ": repaired, " + samples;
    return {};
}

}  // namespace korvane
