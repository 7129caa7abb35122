// How every file this program writes takes the place of what stood at its name (records, the
// settings, recordings, rendered output): the target is absent or a regular file; a symbolic
// link to a regular file is written through and stays a link; anything else (a folder, a FIFO,
// a device, a socket, a link to nothing) is refused before a byte is written. The new content
// goes to an unnamed file in the target's folder, which gets a name only when complete: a
// process killed part-way leaves nothing behind. Where the file system has no unnamed files,
// a hidden temporary stands in, and the next save into that folder removes such temporaries
// that their writer left.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace korvane {

// All n bytes at the descriptor's position (or at offset at), again after an interruption. False
// with errno set when a write fails; a write that takes nothing counts as a full disk.
bool writeAll(int fd, const void* bytes, size_t n);
bool writeAllAt(int fd, const void* bytes, size_t n, off_t at);

// What a file of this mode is, for a message: "a folder", "a FIFO", "a device", ...
std::string kindOfFile(mode_t mode);

// The file that a save to path replaces or creates, in target: path itself, or the regular file a
// symbolic link at path names. Empty on success, else why it may not be written ("it is a FIFO").
std::string resolveSaveTarget(const std::string& path, std::string& target);

class SaveFile {
public:
    // The names of the stand-in temporaries.
    static constexpr const char* kTempPrefix = ".korvane-save-";
    // A temporary that nobody holds and nobody has written for this long is left over.
    static constexpr int kStaleSeconds = 2;

    SaveFile() = default;
    ~SaveFile() { discard(); }
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    // The permissions the saved file gets when it replaces one: the old file's (a record, the
    // settings), or those of a newly created file (a recording), which a new file always gets.
    enum class Permissions { kKept, kNew };

    // Starts a save to path: empty on success, fd() then an empty file open for reading and
    // writing; else why, with nothing created.
    std::string open(const std::string& path, Permissions permissions = Permissions::kKept);
    // Flushes the file to the disk and moves it into the target's place in one step (the
    // folder flushed after). Empty on success, else why, the target then as it was.
    std::string commit();
    // Forgets the file being written; nothing of it stays.
    void discard();

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // The file that commit() replaces or creates.
    const std::string& target() const { return target_; }

private:
    int fd_ = -1;
    Permissions permissions_ = Permissions::kKept;
    std::string target_, folder_;
    std::string named_;  // the stand-in temporary's name, or the unnamed file's once linked in
};

}  // namespace korvane
