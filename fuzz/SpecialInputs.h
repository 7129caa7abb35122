// The special files a hostile user names as input (a FIFO, a device node, a socket, a folder,
// links to nothing and to a FIFO), made once in a folder of the fuzzer's own: beside each input's
// bytes, a reader is also handed one of these, which it must refuse at once.
#pragma once

#include <string>
#include <vector>

#include "tests/SpecialFiles.h"
#include "tests/TestFiles.h"

namespace korvane::fuzz {

class SpecialInputs {
public:
    // The one for the n-th input.
    const testing::SpecialFile& pick(size_t n) const { return files_[n % files_.size()]; }

private:
    testing::TempDir dir_;
    std::vector<testing::SpecialFile> files_ = testing::makeSpecialFiles(dir_.dir);
};

}  // namespace korvane::fuzz
