/*
 * Checks reading and writing a whole record file against real files in a temporary folder. Reads
 * fill a caller's buffer and report how many bytes arrived, leaving the rest of the buffer alone.
 * Writes must either replace the content in full, following a link to its target, or fail without
 * a trace.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/RecordFile.h"
#include "tests/TestFiles.h"

using namespace korvane;

namespace {

class RecordFileTest : public ::testing::Test {
protected:
    std::string content(const std::string& p) {
        const auto b = korvane::testing::readAll(p);
        return std::string(b.begin(), b.end());
    }
    // Must stay above dir, which is initialised from it.
    korvane::testing::TempDir tmp;
    std::string dir = tmp.dir;
};

}  // namespace

TEST_F(RecordFileTest, ShortFileReplacesOnlyItsLeadingBytes) {
    const std::string p = dir + "/short";
    std::ofstream(p) << "ab";
    // Filled beforehand so that bytes the read does not touch can be recognised: two bytes from
    // the file give "ab", and "yz" remains.
    uint8_t image[4] = {'w', 'x', 'y', 'z'};
    EXPECT_EQ(readRecordFile(p, image, 4), 2u);
    EXPECT_EQ(std::string(image, image + 4), "abyz");
    EXPECT_EQ(readRecordFile(dir + "/missing", image, 4), 0u);
    EXPECT_EQ(readRecordFile(dir, image, 4), 0u);  // a folder reads as nothing
    EXPECT_EQ(std::string(image, image + 4), "abyz");
}

TEST_F(RecordFileTest, SaveOverALinkWritesTheLinkedFile) {
    const std::string target = dir + "/real.kvp", link = dir + "/link.kvp";
    std::ofstream(target) << "old";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    const uint8_t bytes[3] = {'n', 'e', 'w'};
    ASSERT_TRUE(writeRecordFile(link, bytes, 3));
    struct stat st {};
    // lstat looks at the link itself, where stat would follow it and could not tell whether the
    // link had been replaced by a file.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(content(target), "new");
}

TEST_F(RecordFileTest, FailedSaveLeavesTheOldFileAndNoTemporary) {
    const uint8_t bytes[3] = {'n', 'e', 'w'};
    EXPECT_FALSE(writeRecordFile(dir + "/no/such/folder/x.kvp", bytes, 3));
    EXPECT_FALSE(writeRecordFile("", bytes, 3));
    // A folder standing where the file should be cannot be replaced.
    const std::string blocked = dir + "/blocked";
    ASSERT_EQ(mkdir(blocked.c_str(), 0755), 0);
    EXPECT_FALSE(writeRecordFile(blocked, bytes, 3));
    struct stat st {};
    EXPECT_EQ(stat(blocked.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    DIR* d = opendir(dir.c_str());
    ASSERT_NE(d, nullptr);
    int leftovers = 0;
    // Looks in the folder that holds the blocked name, for anything with the temporary file's name
    // part.
    while (dirent* e = readdir(d))
        leftovers += std::string(e->d_name).find("korvane-save") != std::string::npos;
    closedir(d);
    EXPECT_EQ(leftovers, 0);
}
