/*
 * Drives the WAV writer through files on disk and checks the bytes it leaves or the failures it
 * returns. Each test goes through open, append and then finish or close; where a file is expected,
 * it is read back whole and le16 and le32 pick the numbers out. Finishing is what fills in the two
 * sizes and adds the trailing fact chunk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/WavWriter.h"
#include "tests/TestFiles.h"

using namespace korvane;

namespace {

using korvane::testing::readAll;
// The top byte is cast before its shift, since 0x80 or more shifted by 24 would not fit an int.
// Nothing checks the range, so callers settle the size first.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

class WavWriterTest : public ::testing::Test {
protected:
    // Declared first because dir and path are initialised from it, in declaration order.
    korvane::testing::TempDir tmp;
    std::string dir = tmp.dir, path = tmp.path("out.wav");
};

}  // namespace

TEST_F(WavWriterTest, OneSecondHasTheRecordingLayout) {
    WavWriter w;
    ASSERT_TRUE(w.open(path));
    std::vector<uint8_t> buffer(882);
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<uint8_t>(i);
    for (int k = 0; k < 100; ++k) ASSERT_TRUE(w.append(buffer.data(), buffer.size()));
    ASSERT_TRUE(w.finish());

    const auto b = readAll(path);
    ASSERT_EQ(b.size(), 88258u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The file size less the 8 bytes up to the end of this field: 46 + 88200 + 12 - 8.
    EXPECT_EQ(le32(b, 4), 88200u + 50);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le32(b, 16), 18u);
    EXPECT_EQ(le16(b, 20), 1);
    EXPECT_EQ(le16(b, 22), 1);
    EXPECT_EQ(le32(b, 24), 44100u);
    EXPECT_EQ(le32(b, 28), 88200u);
    EXPECT_EQ(le16(b, 32), 2);
    EXPECT_EQ(le16(b, 34), 16);
    EXPECT_EQ(le16(b, 36), 0);
    EXPECT_EQ(std::string(b.begin() + 38, b.begin() + 42), "data");
    EXPECT_EQ(le32(b, 42), 88200u);
    EXPECT_EQ(b[46 + 881], static_cast<uint8_t>(881));
    EXPECT_EQ(std::string(b.begin() + 46 + 88200, b.begin() + 50 + 88200), "fact");
    EXPECT_EQ(le32(b, 50 + 88200), 4u);
    EXPECT_EQ(le32(b, 54 + 88200), 44100u);
}

TEST_F(WavWriterTest, UnfinishedFileHasZeroSizesAndNoFact) {
    WavWriter w;
    ASSERT_TRUE(w.open(path));
    const uint8_t two[2] = {1, 2};
    ASSERT_TRUE(w.append(two, 2));
    w.close();
    const auto b = readAll(path);
    // 46 header bytes and 2 of samples, which leaves no room for a fact chunk.
    ASSERT_EQ(b.size(), 48u);
    EXPECT_EQ(le32(b, 4), 0u);
    EXPECT_EQ(le32(b, 42), 0u);
}

TEST_F(WavWriterTest, UncreatableFileFailsCleanly) {
    WavWriter w;
    EXPECT_FALSE(w.open(dir + "/missing/out.wav"));
    EXPECT_FALSE(w.isOpen());
    const uint8_t two[2] = {1, 2};
    EXPECT_FALSE(w.append(two, 2));
    EXPECT_FALSE(w.finish());
}

TEST_F(WavWriterTest, FullDiskIsReportedByAppendOrFinish) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    WavWriter w;
    // The header is written at once, so the open itself may already fail.
    bool ok = w.open("/dev/full");
    std::vector<uint8_t> big(1 << 20);
    // The call stands left of the && so that it runs even after a failed open.
    ok = w.append(big.data(), big.size()) && ok;
    ok = w.finish() && ok;
    EXPECT_FALSE(ok);
}
