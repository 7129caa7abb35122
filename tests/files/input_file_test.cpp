// Inputs: opened without blocking, only regular files, read with a limit; and what a message
// shows of a line read from one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "files/InputFile.h"
#include "files/RecordFile.h"
#include "tests/SpecialFiles.h"
#include "tests/TestFiles.h"

using namespace korvane;

TEST(InputFile, WhatIsNotARegularFileIsRefusedAtOnceByName) {
    korvane::testing::TempDir tmp;
    const auto special = korvane::testing::makeSpecialFiles(tmp.dir);
    ASSERT_GE(special.size(), 5u);
    for (const auto& file : special) {
        SCOPED_TRACE(file.name);
        const auto start = std::chrono::steady_clock::now();
        InputFile in;
        EXPECT_EQ(in.open(file.path), file.toldOnRead);
        EXPECT_FALSE(in.isOpen());
        std::vector<uint8_t> bytes;
        EXPECT_EQ(readInputFile(file.path, 100, bytes), file.toldOnRead);
        uint8_t image[4] = {9, 9, 9, 9};
        std::string why;
        EXPECT_EQ(readRecordFile(file.path, image, sizeof image, &why), 0u);
        EXPECT_EQ(why, file.toldOnRead);
        EXPECT_EQ(image[0], 9);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
    // A link to a regular file is read as the file.
    korvane::testing::writeText(tmp.path("real"), "abc");
    ASSERT_EQ(::symlink("real", tmp.path("link").c_str()), 0);
    std::vector<uint8_t> bytes;
    EXPECT_EQ(readInputFile(tmp.path("link"), 3, bytes), "");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abc");
    std::string why;
    uint8_t image[4] = {};
    EXPECT_EQ(readRecordFile(tmp.path("empty"), image, 4, &why), 0u);
    EXPECT_EQ(why, "No such file or directory");
    korvane::testing::writeText(tmp.path("empty"), "");
    EXPECT_EQ(readRecordFile(tmp.path("empty"), image, 4, &why), 0u);
    EXPECT_EQ(why, "the file is empty");
}

TEST(InputFile, AFileBeyondTheLimitIsRefusedUnread) {
    korvane::testing::TempDir tmp;
    std::vector<uint8_t> bytes;
    korvane::testing::writeText(tmp.path("ten"), "0123456789");
    EXPECT_EQ(readInputFile(tmp.path("ten"), 10, bytes), "");
    EXPECT_EQ(bytes.size(), 10u);
    EXPECT_EQ(readInputFile(tmp.path("ten"), 9, bytes), "it is larger than 9 bytes");
    EXPECT_TRUE(bytes.empty());
    // 64 GiB that the disk does not hold (a sparse file): refused by its size, nothing read.
    const std::string huge = tmp.path("huge");
    const int fd = ::open(huge.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t{64} << 30), 0);
    ::close(fd);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(readInputFile(huge, 1 << 20, bytes), "it is larger than 1048576 bytes");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(InputFile, AnExcerptShowsControlBytesEscapedAndIsCut) {
    const struct {
        std::string text;
        size_t max;
        std::string shown;
    } cases[] = {
        {"0 knob 43 1", 80, "0 knob 43 1"},
        {std::string("0 kn\0ob", 7), 80, "0 kn\\x00ob"},  // a NUL no longer ends what is shown
        {"a\rb\tc\x1b[2J", 80, "a\\x0Db\\x09c\\x1B[2J"},
        {"back\\slash", 80, "back\\\\slash"},
        {"\xC3\xA9\x7F", 80, "\\xC3\\xA9\\x7F"},
        {std::string(10 << 20, 'x'), 80, std::string(80, 'x') + "..."},
        {"abcdef", 6, "abcdef"},
        {"abcdefg", 6, "abcdef..."},
        {std::string(100, '\0'), 80, [] {  // the shown text is what is cut, escapes and all
             std::string shown;
             for (int i = 0; i < 20; ++i) shown += "\\x00";
             return shown + "...";
         }()},
        {"ab\x01", 5, "ab..."},  // an escape is shown whole or not at all
    };
    for (const auto& c : cases) EXPECT_EQ(printableExcerpt(c.text, c.max), c.shown) << c.shown;
}
