#include "files/SaveFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace korvane {

namespace {

// Every byte through write(p, n, done), which writes up to n bytes from p, done bytes in.
template <typename Write>
bool writeEvery(const void* bytes, size_t n, Write write) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t done = 0; done < n;) {
        const ssize_t w = write(p + done, n - done, done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(w);
    }
    return true;
}

}  // namespace

bool writeAll(int fd, const void* bytes, size_t n) {
    return writeEvery(bytes, n, [fd](const uint8_t* p, size_t k, size_t) { return ::write(fd, p, k); });
}

bool writeAllAt(int fd, const void* bytes, size_t n, off_t at) {
    return writeEvery(bytes, n, [fd, at](const uint8_t* p, size_t k, size_t done) {
        return ::pwrite(fd, p, k, at + static_cast<off_t>(done));
    });
}

std::string kindOfFile(mode_t mode) {
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a regular file";
}

std::string resolveSaveTarget(const std::string& path, std::string& target) {
    if (path.empty()) return "no file name";
    struct stat lst {};
    if (::lstat(path.c_str(), &lst) != 0) {
        // A new file; a missing folder is told when the file cannot be made there.
        if (errno != ENOENT) return std::strerror(errno);
        target = path;
        return {};
    }
    if (S_ISREG(lst.st_mode)) {
        target = path;
        return {};
    }
    if (!S_ISLNK(lst.st_mode)) return "it is " + kindOfFile(lst.st_mode);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return "it is a link to nothing";
        return std::strerror(errno);
    }
    if (!S_ISREG(st.st_mode)) return "it is a link to " + kindOfFile(st.st_mode);
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return std::strerror(errno);
    target = real;
    std::free(real);
    return {};
}

namespace {

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// A fresh name for a temporary in folder.
std::string temporaryName(const std::string& folder) {
    static std::atomic<uint32_t> counter{0};
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    const uint32_t mix = static_cast<uint32_t>(t.tv_nsec) ^ (static_cast<uint32_t>(::getpid()) << 12) ^
                         (counter.fetch_add(1) * 2654435761u);
    char tail[16];
    std::snprintf(tail, sizeof tail, "%06x", mix & 0xFFFFFFu);
    return folder + "/" + SaveFile::kTempPrefix + tail;
}

// Temporaries of ours that a killed save left in folder: not held by a writer (each holds a lock
// on its own) and not written lately (one just made takes its lock a moment after).
void removeLeftTemporaries(const std::string& folder) {
    DIR* d = ::opendir(folder.c_str());
    if (d == nullptr) return;
    const size_t prefix = std::strlen(SaveFile::kTempPrefix);
    const time_t now = ::time(nullptr);
    while (const dirent* e = ::readdir(d)) {
        if (std::strncmp(e->d_name, SaveFile::kTempPrefix, prefix) != 0 || std::strlen(e->d_name) != prefix + 6)
            continue;
        const int fd = ::openat(::dirfd(d), e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            now - st.st_mtime >= SaveFile::kStaleSeconds && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(::dirfd(d), e->d_name, 0);
        ::close(fd);
    }
    ::closedir(d);
}

// Gives the unnamed file fd a hidden name in folder.
std::string linkIn(int fd, const std::string& folder) {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    for (int tries = 0; tries < 100; ++tries) {
        const std::string name = temporaryName(folder);
        if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return name;
        if (errno == EEXIST) continue;
        // Linking a descriptor needs a privilege; its /proc name does not.
        if (::linkat(AT_FDCWD, self, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return name;
        if (errno != EEXIST) return {};
    }
    errno = EEXIST;
    return {};
}

}  // namespace

std::string SaveFile::open(const std::string& path, Permissions permissions) {
    discard();
    permissions_ = permissions;
    if (std::string why = resolveSaveTarget(path, target_); !why.empty()) return why;
    folder_ = folderOf(target_);
    removeLeftTemporaries(folder_);
    int fd = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
        // No unnamed files here: a hidden one, with the mode a plain create would give it.
        std::string name = folder_ + "/" + kTempPrefix + "XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) {
            named_ = name;
            ::fchmod(fd, 0666 & ~currentUmask());
        }
    }
    if (fd < 0) return std::strerror(errno);
    // Held until the file is in place, so that no other save takes it for a left-over.
    ::flock(fd, LOCK_EX);
    fd_ = fd;
    return {};
}

std::string SaveFile::commit() {
    if (fd_ < 0) return "no file is being written";
    struct stat st {};
    if (permissions_ == Permissions::kKept && ::stat(target_.c_str(), &st) == 0 &&
        ::fchmod(fd_, st.st_mode & 07777) != 0) {
        const std::string why = std::strerror(errno);
        discard();
        return why;
    }
    if (::fsync(fd_) != 0 || (named_.empty() && (named_ = linkIn(fd_, folder_)).empty()) ||
        ::rename(named_.c_str(), target_.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        discard();
        return why;
    }
    named_.clear();
    ::close(fd_);
    fd_ = -1;
    // The rename itself reaches the disk with the folder.
    const int dfd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

void SaveFile::discard() {
    if (!named_.empty()) ::unlink(named_.c_str());
    named_.clear();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace korvane
