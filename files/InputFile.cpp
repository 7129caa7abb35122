#include "files/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/SaveFile.h"

namespace korvane {

InputFile::~InputFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::string InputFile::open(const std::string& path) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // A device, FIFO or socket is refused before it is opened (opening a device may act on it);
    // the check on the open file below holds should the name change in between.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return "it is " + kindOfFile(st.st_mode);
    // Without blocking: opening a FIFO for reading waits for a writer otherwise.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return std::strerror(err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return "it is " + kindOfFile(st.st_mode);
    }
    fd_ = fd;
    size_ = static_cast<uint64_t>(st.st_size);
    return {};
}

long long InputFile::read(uint8_t* image, size_t n) {
    size_t got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd_, image + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        got += static_cast<size_t>(r);
    }
    return static_cast<long long>(got);
}

std::string InputFile::read(std::vector<uint8_t>& out, size_t n) {
    const size_t at = out.size();
    // Grown as the bytes come, so that a size the file only claims allocates nothing.
    size_t done = 0;
    while (done < n) {
        const size_t step = std::min<size_t>(n - done, size_t{1} << 20);
        out.resize(at + done + step);
        const long long got = read(out.data() + at + done, step);
        if (got < 0) {
            const int err = errno;
            out.resize(at + done);
            return std::strerror(err);
        }
        done += static_cast<size_t>(got);
        if (static_cast<size_t>(got) < step) break;
    }
    out.resize(at + done);
    return {};
}

std::string readInputFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes) {
    bytes.clear();
    InputFile in;
    if (std::string why = in.open(path); !why.empty()) return why;
    const std::string tooLarge = "it is larger than " + std::to_string(maxBytes) + " bytes";
    if (in.size() > maxBytes) return tooLarge;
    // One byte beyond the limit shows a file that grew since it was opened.
    if (std::string why = in.read(bytes, maxBytes + 1); !why.empty()) return why;
    if (bytes.size() > maxBytes) {
        bytes.clear();
        return tooLarge;
    }
    return {};
}

std::string printableExcerpt(std::string_view text, size_t max) {
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        char piece[8] = {ch, '\0'};
        if (c == '\\')
            std::snprintf(piece, sizeof piece, "\\\\");
        else if (c < 0x20 || c >= 0x7F)
            std::snprintf(piece, sizeof piece, "\\x%02X", c);
        if (out.size() + std::strlen(piece) > max) return out + "...";
        out += piece;
    }
    return out;
}

}  // namespace korvane
