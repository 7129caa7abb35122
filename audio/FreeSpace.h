// How much room the disk under an open file has left, asked before each recorded buffer.
#pragma once

#include <cstdint>

namespace korvane {

class FreeSpace {
public:
    virtual ~FreeSpace() = default;
    // Bytes an unprivileged writer may still add on the file system that holds fd.
    virtual uint64_t bytesFree(int fd) = 0;
};

// The operating system's answer (fstatvfs). When it cannot tell, it answers "plenty", and a
// failing write ends the recording instead.
class StatvfsFreeSpace final : public FreeSpace {
public:
    uint64_t bytesFree(int fd) override;
    static StatvfsFreeSpace& instance();
};

}  // namespace korvane
