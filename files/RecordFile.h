// Reading and writing the fixed-size record files (patch, sequence, state).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvane {

// Reads up to size bytes of the regular file at path over the front of image. Bytes the file does
// not have keep their previous content; a file that cannot be opened leaves image untouched.
// Returns the number of bytes read; when that is 0, why (if given) says why.
size_t readRecordFile(const std::string& path, uint8_t* image, size_t size, std::string* why = nullptr);

// Writes size bytes as the whole content of path, as every save does (files/SaveFile.h): a
// failure part-way never leaves a truncated file where a good one stood, and what is not a
// regular file is never replaced. Returns false, having written nothing at path, when it cannot
// be written; why (if given) then says why.
bool writeRecordFile(const std::string& path, const uint8_t* image, size_t size, std::string* why = nullptr);

// The file name without its folder, in upper case: what the load messages show.
std::string upperFileName(const std::string& path);

}  // namespace korvane
