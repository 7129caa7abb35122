/*
 * Reads and writes a whole record image, reporting failure by the return value. A read returns how
 * many bytes it got and leaves the rest of the caller's buffer alone, which lets callers fill it
 * with defaults first. A write goes to a temporary file that takes the real name only once
 * complete.
 */
#include "files/RecordFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace korvane {

size_t readRecordFile(const std::string& path, uint8_t* image, size_t size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st {};
    // Opening a folder for reading succeeds, so it has to be turned away here.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return 0;
    }
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, image + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        // End of file and a read error both stop the loop, and the bytes read so far still count.
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    return got;
}

namespace {

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    // "a/b" gives "a" and "b" gives "."; for "/b" the slash itself is kept, as an empty folder
    // would be wrong.
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

bool writeRecordFile(const std::string& requested, const uint8_t* image, size_t size) {
    if (requested.empty()) return false;
    // Saving over a symbolic link saves into the file it points to and keeps the link.
    std::string path = requested;
    struct stat lst {};
    if (::lstat(requested.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        char* real = ::realpath(requested.c_str(), nullptr);
        if (real != nullptr) {
            path = real;
            std::free(real);
        }
    }
    // The same folder means the same file system, which rename needs.
    std::string tmpl = folderOf(path) + "/.korvane-save-XXXXXX";
    // mkstemp writes the chosen name into its argument, so it gets a writable buffer ended by a
    // zero.
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < size) {
        const ssize_t n = ::write(fd, image + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<size_t>(n);
    }
    // Keep the permissions an existing file had; a new one gets the usual rw-r--r-- under umask.
    struct stat st {};
    // mkstemp makes the file private to its owner, so without this step a save would narrow the
    // permissions.
    if (ok) {
        if (::stat(path.c_str(), &st) == 0) {
            ok = ::fchmod(fd, st.st_mode & 07777) == 0;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            ok = ::fchmod(fd, 0666 & ~mask) == 0;
        }
    }
    // The data is flushed before the rename, so the new name does not reach the disk ahead of its
    // contents.
    if (ok) ok = ::fsync(fd) == 0;
    // Closed whether or not the earlier steps worked; close can also report a late write error,
    // which stops the rename.
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(name.data(), path.c_str()) == 0;
    if (!ok) ::unlink(name.data());
    return ok;
}

std::string upperFileName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // toupper is undefined for negative values, which a plain char can hold, hence the unsigned
    // cast.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

}  // namespace korvane
