/*
 * Reads INI text into a list of lines, looks keys up by scanning that list, and writes back by
 * editing single lines. load checks the open descriptor and passes its bytes to parse; reads and
 * writes then go through findSection and findKey, so both touch the first match. No lookup is
 * cached, so an edit is seen by the next one. text joins the lines again and save hands the result
 * to SaveFile, with failures thrown as runtime_error.
 */
#include "files/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <stdexcept>

#include "files/SaveFile.h"

namespace korvane {

namespace {

constexpr size_t npos = std::string::npos;

// Counting '\r' as blank lets lines keep their CR while names and values come out without it.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Folds ASCII letters only, whatever the locale; other bytes must match exactly.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The name of a "[name]" line; nothing for any other line.
std::optional<std::string_view> sectionName(std::string_view line) {
    line = trim(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    const size_t close = line.find(']');
    // An unclosed "[name" is no header, and keyName skips it too, so the section before it goes
    // on.
    if (close == npos) return std::nullopt;
    return trim(line.substr(1, close - 1));
}

// The key of a "key=value" line; nothing for comments, headers and other lines.
std::optional<std::string_view> keyName(std::string_view line) {
    const std::string_view t = trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '[') return std::nullopt;
    // The first "=" splits the line, here and in ReadString: "a=b=c" is key a with value "b=c".
    const size_t eq = line.find('=');
    if (eq == npos) return std::nullopt;
    return trim(line.substr(0, eq));
}

std::runtime_error fileError(const std::string& path, const std::string& why) {
    return std::runtime_error(path + ": " + why);
}

std::runtime_error systemError(const std::string& path) { return fileError(path, std::strerror(errno)); }

}  // namespace

IniFile IniFile::parse(std::string_view text) {
    IniFile f;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        if (end == npos) {
            f.lines_.emplace_back(text);
            f.finalNewline_ = false;
            break;
        }
        f.lines_.emplace_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    // The first line decides for lines added later; with mixed endings the existing lines keep
    // theirs.
    f.crlf_ = !f.lines_.empty() && !f.lines_.front().empty() && f.lines_.front().back() == '\r';
    return f;
}

IniFile IniFile::load(const std::string& path) {
    // Non-blocking, so a FIFO of that name cannot hang the caller before it is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return {};
        throw systemError(path);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw systemError(path);
    if (S_ISDIR(st.st_mode)) throw fileError(path, "is a folder, not a file");
    if (!S_ISREG(st.st_mode)) throw fileError(path, "is not a regular file");
    if (static_cast<uint64_t>(st.st_size) > kMaxBytes)
        throw fileError(path, "is too large for a settings file");

    std::string text;
    char chunk[8192];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw systemError(path);
        if (n == 0) break;
        text.append(chunk, static_cast<size_t>(n));
        // The size is checked again on the bytes read, as the file may grow after fstat.
        if (text.size() > kMaxBytes) throw fileError(path, "is too large for a settings file");
    }
    return parse(text);
}

size_t IniFile::findSection(std::string_view section) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        const auto name = sectionName(lines_[i]);
        if (name && sameName(*name, section)) return i;
    }
    return npos;
}

size_t IniFile::findKey(size_t header, std::string_view key) const {
    for (size_t i = header + 1; i < lines_.size(); ++i) {
        // The next header ends the search, so a second section of the same name is not searched.
        if (sectionName(lines_[i])) break;
        const auto name = keyName(lines_[i]);
        if (name && sameName(*name, key)) return i;
    }
    return npos;
}

std::optional<std::string> IniFile::ReadString(std::string_view section, std::string_view key) const {
    const size_t header = findSection(section);
    if (header == npos) return std::nullopt;
    const size_t line = findKey(header, key);
    if (line == npos) return std::nullopt;
    const std::string& l = lines_[line];
    return std::string(trim(std::string_view(l).substr(l.find('=') + 1)));
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
    const auto text = ReadString(section, key);
    if (!text || text->empty()) return def;
    std::string_view digits = *text;
    // from_chars takes a minus but no plus, so one plus is dropped here; without the check after
    // it "+-5" would read as -5.
    if (digits.front() == '+') {
        digits.remove_prefix(1);
        if (digits.empty() || digits.front() == '-') return def;
    }
    int32_t v = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    // Digits must fill the whole value: "12px" stops early and 2147483648 is out of range, so both
    // give def.
    if (ec != std::errc() || ptr != digits.data() + digits.size()) return def;
    return v;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    const std::string cr = crlf_ ? "\r" : "";
    const size_t header = findSection(section);
    if (header == npos) {
        // An unended last line is closed first; then a blank line parts the new section from any
        // text above it.
        endLastLine();
        if (!lines_.empty() && !trim(lines_.back()).empty()) lines_.push_back(cr);
        lines_.push_back("[" + std::string(section) + "]" + cr);
        lines_.push_back(std::string(key) + "=" + std::string(value) + cr);
        return;
    }
    const size_t line = findKey(header, key);
    if (line != npos) {
        // The key as the file spells it, and the blanks after "=", stay.
        std::string& l = lines_[line];
        size_t start = l.find('=') + 1;
        while (start < l.size() && (l[start] == ' ' || l[start] == '\t')) ++start;
        // The line keeps its own ending here, even where it differs from crlf_.
        const bool hadCr = !l.empty() && l.back() == '\r';
        l = l.substr(0, start) + std::string(value) + (hadCr ? "\r" : "");
        return;
    }
    // After the section's last key, so comments and blank lines before the next section stay there.
    size_t after = header;
    for (size_t i = header + 1; i < lines_.size() && !sectionName(lines_[i]); ++i)
        if (keyName(lines_[i])) after = i;
    // Only a key added at the very end needs the previous line closed; elsewhere a line already
    // follows it. With no key in the section, after is still the header.
    if (after + 1 == lines_.size()) endLastLine();
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after + 1),
                  std::string(key) + "=" + std::string(value) + cr);
}

void IniFile::endLastLine() {
    if (finalNewline_) return;
    // lines_ is not empty here: parse clears finalNewline_ only after adding a line.
    if (crlf_) lines_.back() += '\r';
    finalNewline_ = true;
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    WriteString(section, key, std::to_string(value));
}

std::string IniFile::text() const {
    std::string out;
    for (size_t i = 0; i < lines_.size(); ++i) {
        out += lines_[i];
        // The last newline is written only if the file had one or a line was added after it, so
        // unedited text comes back byte for byte.
        if (i + 1 < lines_.size() || finalNewline_) out += '\n';
    }
    return out;
}

void IniFile::save(const std::string& path) const {
    SaveFile file;
    // An empty why means success so far; the first failure stays and skips the later steps.
    std::string why = file.open(path);
    const std::string bytes = text();
    if (why.empty() && !writeAll(file.fd(), bytes.data(), bytes.size())) why = std::strerror(errno);
    if (why.empty()) why = file.commit();
    if (!why.empty()) throw fileError(file.target().empty() ? path : file.target(), why);
}

}  // namespace korvane
