// Reading and writing the fixed-size record files (patch, sequence, state).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvane {

// Reads up to size bytes of the file at path over the front of image. Bytes the file does not
// have keep their previous content; a file that cannot be opened leaves image untouched.
// Returns the number of bytes read.
size_t readRecordFile(const std::string& path, uint8_t* image, size_t size);

// Writes size bytes as the whole content of path. The bytes go to a temporary file in the same
// folder, which then replaces path, so a failure part-way never leaves a truncated file where a
// good one stood. Returns false, having written nothing at path, when it cannot be written.
bool writeRecordFile(const std::string& path, const uint8_t* image, size_t size);

// The file name without its folder, in upper case: what the load messages show.
std::string upperFileName(const std::string& path);

}  // namespace korvane
