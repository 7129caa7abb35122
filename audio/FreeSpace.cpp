/*
 * Asks the file system afresh at each call; nothing is cached.
 */
#include "audio/FreeSpace.h"

#include <sys/statvfs.h>

#include <cstdint>

namespace korvane {

uint64_t StatvfsFreeSpace::bytesFree(int fd) {
    struct statvfs s {};
    if (::fstatvfs(fd, &s) != 0) return UINT64_MAX;
    // f_bavail counts blocks of f_frsize bytes: 1000 blocks of 4096 make 4096000.
    return static_cast<uint64_t>(s.f_bavail) * s.f_frsize;
}

StatvfsFreeSpace& StatvfsFreeSpace::instance() {
    static StatvfsFreeSpace space;
    return space;
}

}  // namespace korvane
