/*
 * Moves record images between memory and disk through InputFile and SaveFile, whose failures come
 * back as text in why.
 */
#include "files/RecordFile.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "files/InputFile.h"
#include "files/SaveFile.h"

namespace korvane {

size_t readRecordFile(const std::string& path, uint8_t* image, size_t size, std::string* why) {
    std::string failure;
    size_t got = 0;
    InputFile in;
    failure = in.open(path);
    if (failure.empty()) {
        const long long n = in.read(image, size);
        // got stays 0 here, so a failed read and an empty file return the same count and differ
        // only in why.
        if (n < 0)
            failure = std::strerror(errno);
        else
            got = static_cast<size_t>(n);
        if (n == 0) failure = "the file is empty";
    }
    if (why != nullptr) *why = failure;
    return got;
}

bool writeRecordFile(const std::string& path, const uint8_t* image, size_t size, std::string* why) {
    SaveFile file;
    std::string failure = file.open(path);
    // Each step runs only while failure is empty, so a short write never reaches commit;
    // SaveFile's destructor then discards the unfinished file.
    if (failure.empty() && !writeAll(file.fd(), image, size)) failure = std::strerror(errno);
    if (failure.empty()) failure = file.commit();
    if (why != nullptr) *why = failure;
    return failure.empty();
}

std::string upperFileName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // toupper is undefined for negative char values, hence the unsigned char cast.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

}  // namespace korvane
