/*
 * Turns the text of Scala scale and keyboard mapping files into ScalaScale and KeyboardMapping,
 * and reads such text from disk. Both parsers draw lines from a Lines cursor, which drops comment
 * lines but still counts them, and pass each line or its first word to small strict number
 * readers. Problems travel back as strings, an empty one meaning success, and the first problem
 * ends the read. A parsed result is built in a local and moved out once all of it has passed, so a
 * failed parse leaves the caller's object as it was.
 */
#include "midi/ScalaFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <tuple>

namespace korvane {

namespace {

// The lines that are not comments ('!' in the first column), each with its line number.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}

    bool next(std::string_view& line, int& number) {
        while (pos_ < text_.size()) {
            const size_t end = std::min(text_.find('\n', pos_), text_.size());
            line = text_.substr(pos_, end - pos_);
            // Steps over the newline; on a last line without one this lands one past the end,
            // which the loop test takes as finished.
            pos_ = end + 1;
            ++number_;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (!line.empty() && line.front() == '!') continue;
            number = number_;
            return true;
        }
        return false;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
    int number_ = 0;
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimmedStart(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    return s;
}

std::string at(int line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

// A whole number at the start of s (after blanks), with an optional sign; what follows it must
// be a blank or the end. At most nine digits, so it always fits.
bool leadingInteger(std::string_view s, int& out) {
    s = trimmedStart(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    size_t n = 0;
    int value = 0;
    while (n < s.size() && isDigit(s[n])) {
        // A tenth digit is refused before it is added: 999999999 fits an int, ten digits might
        // not.
        if (n == 9) return false;
        value = value * 10 + (s[n] - '0');
        ++n;
    }
    // Takes "12 notes" as 12 but refuses "12x", a lone sign and an empty line.
    if (n == 0 || (n < s.size() && !isBlank(s[n]))) return false;
    out = negative ? -value : value;
    return true;
}

// The first word of s, after blanks.
std::string_view firstWord(std::string_view s) {
    s = trimmedStart(s);
    size_t n = 0;
    while (n < s.size() && !isBlank(s[n])) ++n;
    return s.substr(0, n);
}

// Digits only, at most 18 of them (below 2^63), as a number.
bool digits(std::string_view s, uint64_t& out) {
    // 18 digits reach at most 10^18 - 1, so the sum below cannot wrap. An empty string fails, so
    // parseDecimal tests its optional parts before calling.
    if (s.empty() || s.size() > 18) return false;
    out = 0;
    for (const char c : s) {
        if (!isDigit(c)) return false;
        out = out * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

// One pitch of a scale: cents when it has a '.', a ratio n/d or a whole number n otherwise.
std::string pitch(std::string_view line, int number, extended& ratio) {
    const std::string_view word = firstWord(line);
    if (word.empty()) return at(number, "a pitch is missing");
    if (word.find('.') != std::string_view::npos) {
        extended cents = 0;
        if (!parseDecimal(word, cents)) return at(number, "not a pitch in cents: " + std::string(word));
        // Negative cents are accepted; the bound is on the size and keeps the power below under
        // 2^84 (100000 / 1200 = 83.3).
        if (!(std::fabs(cents) <= ScalaLimits::kMaxCents))
            return at(number, "a pitch beyond 100000 cents: " + std::string(word));
        // "701.955" gives 2^(701.955 / 1200), about 1.5; "1200." gives 2.
        ratio = std::exp2(cents / 1200.0L);
        return {};
    }
    const size_t slash = word.find('/');
    uint64_t n = 0, d = 1;
    // Without a slash, substr takes the whole word and d stays 1, so "2" is 2/1. digits knows no
    // sign, so "-3/2" fails here.
    if (!digits(word.substr(0, slash), n) ||
        (slash != std::string_view::npos && !digits(word.substr(slash + 1), d)))
        return at(number, "not a ratio: " + std::string(word));
    if (n == 0 || d == 0) return at(number, "a ratio must be above 0: " + std::string(word));
    ratio = static_cast<extended>(n) / static_cast<extended>(d);
    return {};
}

}  // namespace

bool parseDecimal(std::string_view s, extended& out) {
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    const size_t dot = s.find('.');
    const std::string_view whole = s.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view{} : s.substr(dot + 1);
    if (whole.empty() && fraction.empty()) return false;
    if (whole.size() > 18 || fraction.size() > 18) return false;
    uint64_t w = 0, f = 0;
    if (!whole.empty() && !digits(whole, w)) return false;
    if (!fraction.empty() && !digits(fraction, f)) return false;
    extended v = static_cast<extended>(w);
    // The fraction was read as a whole number and is scaled by its length, leading zeros included:
    // in "1.05" f is 5 and two digits make it 5 / 100.
    if (!fraction.empty())
        v += static_cast<extended>(f) / std::pow(10.0L, static_cast<extended>(fraction.size()));
    out = negative ? -v : v;
    return true;
}

std::string readScalaScale(std::string_view text, ScalaScale& out) {
    if (text.size() > ScalaLimits::kMaxFileBytes) return "the file is longer than 1 MiB";
    ScalaScale scale;
    Lines lines(text);
    std::string_view line;
    int number = 0;
    if (!lines.next(line, number)) return "the description line is missing";
    // The first line that is not a comment is the description whatever it holds, so a blank one is
    // taken as an empty description.
    scale.description = std::string(line);
    if (!lines.next(line, number)) return "the number of notes is missing";
    int count = 0;
    if (!leadingInteger(line, count)) return at(number, "not a number of notes");
    if (count < 1 || count > ScalaLimits::kMaxDegrees)
        return at(number, "the number of notes must be 1 to " + std::to_string(ScalaLimits::kMaxDegrees));
    scale.ratios.reserve(static_cast<size_t>(count));
    // Lines past the declared count are not read. A blank line among the pitches is taken as a
    // pitch and fails.
    while (static_cast<int>(scale.ratios.size()) < count) {
        if (!lines.next(line, number))
            return "the scale has " + std::to_string(count) + " notes but only " +
                   std::to_string(scale.ratios.size()) + " are given";
        extended ratio = 1;
        if (std::string problem = pitch(line, number, ratio); !problem.empty()) return problem;
        scale.ratios.push_back(ratio);
    }
    out = std::move(scale);
    return {};
}

std::string readKeyboardMapping(std::string_view text, KeyboardMapping& out) {
    if (text.size() > ScalaLimits::kMaxFileBytes) return "the file is longer than 1 MiB";
    KeyboardMapping m;
    Lines lines(text);
    std::string_view line;
    int number = 0;
    // Reads the next line into value and checks its range. value may be written even on failure,
    // which is harmless because it belongs to the local m.
    auto integer = [&](const char* what, int low, int high, int& value) -> std::string {
        if (!lines.next(line, number)) return std::string("the ") + what + " is missing";
        if (!leadingInteger(line, value) || value < low || value > high)
            return at(number, std::string("the ") + what + " must be " + std::to_string(low) + " to " +
                                  std::to_string(high));
        return {};
    };
    constexpr int kKey = ScalaLimits::kMaxKey, kDegrees = ScalaLimits::kMaxDegrees;
    // The order of this list is the order of the lines in the file.
    for (auto [what, low, high, value] :
         {std::tuple{"map size", 0, kDegrees, &m.size}, std::tuple{"first key", 0, kKey, &m.first},
          std::tuple{"last key", 0, kKey, &m.last}, std::tuple{"middle key", 0, kKey, &m.middle},
          std::tuple{"reference key", 0, kKey, &m.reference}}) {
        if (std::string problem = integer(what, low, high, *value); !problem.empty()) return problem;
    }
    if (m.first > m.last) return "the first key is above the last";
    if (!lines.next(line, number)) return "the reference frequency is missing";
    if (!parseDecimal(firstWord(line), m.frequency) || !(m.frequency > 0.0L && m.frequency <= 100000.0L))
        return at(number, "the reference frequency must be a number of hertz above 0, at most 100000");
    if (std::string problem = integer("octave degree", 0, kDegrees, m.octaveDegree); !problem.empty())
        return problem;
    // Entries left out at the end are unmapped keys.
    m.map.assign(static_cast<size_t>(m.size), KeyboardMapping::kUnmapped);
    // The size is tested first, so a map of size 0 reads no line.
    for (int i = 0; i < m.size && lines.next(line, number); ++i) {
        const std::string_view word = firstWord(line);
        if (word == "x" || word == "X") continue;
        int degree = 0;
        // -1 is kUnmapped but is refused as text: x or an entry left out is what unmaps a key. A
        // blank line fails too. Degrees may go beyond the scale's size, up to 4096 * 32 = 131072.
        if (!leadingInteger(word, degree) || degree < 0 || degree > kDegrees * 32)
            return at(number, "a map entry must be a degree 0 to " + std::to_string(kDegrees * 32) + " or x");
        m.map[static_cast<size_t>(i)] = degree;
    }
    out = std::move(m);
    return {};
}

std::string readTextFile(const std::string& path, std::string& text) {
    // Only a regular file: a pipe or a device could keep the reader waiting forever. It is opened
    // without blocking and looked at again once open, so a name swapped for a FIFO in between
    // cannot hold the caller either.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "cannot open " + path;
    if (!S_ISREG(st.st_mode)) return path + " is not a regular file";
    // Spares opening a file already known to be too long; the loop tests again, since the file may
    // grow meanwhile.
    if (static_cast<uint64_t>(st.st_size) > ScalaLimits::kMaxFileBytes) return path + " is longer than 1 MiB";
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "cannot open " + path;
    std::string why;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) why = path + " is not a regular file";
    // From here on the caller's text is overwritten, so after a failed read it may hold part of
    // the file.
    text.clear();
    char block[4096];
    while (why.empty()) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) why = "cannot read " + path;
        if (n <= 0) break;
        text.append(block, static_cast<size_t>(n));
        // Setting why ends the loop through its condition, so the excess stays within one block
        // and the descriptor is still closed.
        if (text.size() > ScalaLimits::kMaxFileBytes) why = path + " is longer than 1 MiB";
    }
    ::close(fd);
    return why;
}

}  // namespace korvane
