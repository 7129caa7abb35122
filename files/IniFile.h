// An INI text file kept line by line as it was read: section and key names match without regard
// to case, and a write changes only the line of its key (or adds the key, and its section), so
// comments, unknown keys and the layout survive. Saving replaces the file in one rename, so a
// failure leaves the old file as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class IniFile {
public:
    // Larger files are not settings files; reading one is an error rather than an allocation of
    // whatever size the disk holds.
    static constexpr size_t kMaxBytes = 1 << 20;

    IniFile() = default;
    // Any bytes at all: lines end at "\n" (a "\r" before it is kept with the line).
    static IniFile parse(std::string_view text);
    // A missing file reads as an empty one. Throws std::runtime_error with a message naming the
    // file when it exists but cannot be read (a folder, no permission, too large).
    static IniFile load(const std::string& path);

    // The value of the first matching key in the first matching section, blanks around it
    // removed; nothing when the key is missing.
    std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;
    // A missing key, or a value that is not a decimal integer in the 32-bit range, reads as def.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
    // True when the value's integer is not 0.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;

    // Replaces the key's value in place, or adds the key at the end of its section, or adds the
    // section with the key at the end of the file.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value) {
        WriteString(section, key, value ? "1" : "0");
    }

    std::string text() const;
    // Saves as every save does (files/SaveFile.h): the file at path, or the one a symbolic link
    // there names, is replaced whole once the new content is on the disk; anything else standing
    // at path is refused. Throws std::runtime_error naming the file on any failure; the old file
    // is then untouched and no temporary file is left.
    void save(const std::string& path) const;

private:
    // Line index of the section's header, or npos.
    size_t findSection(std::string_view section) const;
    // Line index of the key within the section whose header is at line header, or npos.
    size_t findKey(size_t header, std::string_view key) const;
    // Lines are about to follow the last one, which the file left without its newline.
    void endLastLine();

    std::vector<std::string> lines_;  // without their "\n"
    bool finalNewline_ = true;        // whether the last line was ended
    bool crlf_ = false;               // new lines end like the file's lines
};

}  // namespace korvane
