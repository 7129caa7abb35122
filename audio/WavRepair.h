// Repair of a recording the program could not finish (a crash, a kill, a power cut): its header
// still has the sizes 0 and no "fact" chunk follows the samples. From the file's bytes this
// works out what to write so the file is a finished recording of every whole sample it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "audio/WavWriter.h"

namespace korvane {

struct WavRepair {
    enum class Result {
        kRepair,        // write header at 0, cut the file to 46 + dataBytes, then fact there
        kComplete,      // already a finished recording: leave it
        kNotRecording,  // not a recording in this program's layout: leave it
        kTooLong,       // more samples than a WAV file's sizes can hold: leave it
    };
    Result result = Result::kNotRecording;
    std::string reason;  // why it is left, for kNotRecording and kTooLong
    uint32_t dataBytes = 0;
    uint8_t header[WavWriter::kHeaderBytes] = {};
    uint8_t fact[WavWriter::kFactBytes] = {};
};

// Reads only bytes[0 .. size).
WavRepair planWavRepair(const uint8_t* bytes, size_t size);

// Repairs the file in place; an empty string on success with what was done in done, or an error line.
std::string repairWavFile(const std::string& path, std::string& done);

}  // namespace korvane
