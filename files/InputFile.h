// Files a user names as input (records, settings, events, MIDI files): opened without blocking,
// so a FIFO or a device never holds the caller, and kept only when they are regular files (a
// symbolic link to one too). Reads are bounded by the caller's limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Empty on success; else why ("it is a FIFO", "it is a folder" or the system's reason).
    std::string open(const std::string& path);
    // Appends up to n more bytes (fewer at the end of the file) to out. Empty, or the reason.
    std::string read(std::vector<uint8_t>& out, size_t n);
    // Reads up to n bytes into image; the count, or -1 with errno set.
    long long read(uint8_t* image, size_t n);

    bool isOpen() const { return fd_ >= 0; }
    // The size the file had when it was opened.
    uint64_t size() const { return size_; }

private:
    int fd_ = -1;
    uint64_t size_ = 0;
};

// The whole file, when it holds at most maxBytes; a larger one is refused without being read.
// Empty on success, else why.
std::string readInputFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes);

// Text from an input as one line of a message may show it: each byte below 0x20, 0x7F and every
// byte from 0x80 up as \xNN (a backslash as \\), at most max characters shown, "..." behind
// when the text goes on.
std::string printableExcerpt(std::string_view text, size_t max = 80);

}  // namespace korvane
