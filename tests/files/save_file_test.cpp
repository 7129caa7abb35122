// Every saver (records, settings, WAV output, recordings) replaces only an absent or regular
// file, writes through a link to one, refuses anything else at once, and leaves nothing behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/FreeSpace.h"
#include "audio/WavWriter.h"
#include "audio/WaveFileRecorder.h"
#include "files/IniFile.h"
#include "files/RecordFile.h"
#include "files/SaveFile.h"
#include "tests/SpecialFiles.h"
#include "tests/TestFiles.h"

using namespace korvane;
using korvane::testing::folderContent;
using korvane::testing::readText;

namespace {

// A saver: writes something to path; empty, or its message.
struct Saver {
    // Used in failure traces, and compared with "recording" to make an exception for that saver.
    const char* name;
    std::function<std::string(const std::string&)> save;
};

std::vector<Saver> savers() {
    return {
        {"record file",
         [](const std::string& path) {
             // The content is unlike what the tests put in the target beforehand, so a replaced
             // file can be recognised.
             const uint8_t bytes[] = {'n', 'e', 'w'};
             std::string why;
             // The result is not looked at here: why starts empty and is returned as it stands, so
             // an empty string counts as success.
             writeRecordFile(path, bytes, sizeof bytes, &why);
             return why;
         }},
        {"settings",
         [](const std::string& path) {
             try {
                 // save() reports failure by throwing, which the handler turns into the message
                 // the tests compare.
                 IniFile::parse("[Audio]\nBuffers=7\n").save(path);
             } catch (const std::runtime_error& e) {
                 return std::string(e.what());
             }
             return std::string();
         }},
        {"rendered WAV",
         [](const std::string& path) {
             WavWriter w;
             const uint8_t samples[4] = {1, 2, 3, 4};
             // The data goes to a file beside the target, and only moveIntoPlace() puts it under
             // the final name, after finish().
             if (!w.openBeside(path)) return w.error();
             // This fixed text does not carry the writer's own reason, so a refusal has to come
             // from openBeside() or moveIntoPlace() for its message to match.
             if (!w.append(samples, sizeof samples) || !w.finish()) return std::string("write failed");
             return w.moveIntoPlace() ? std::string() : w.error();
         }},
        {"recording",
         [](const std::string& path) {
             WaveFileRecorder recorder(StatvfsFreeSpace::instance());
             recorder.setFileName(path);
             try {
                 // The name must be set before this call, which is where a refused target shows up
                 // as an exception.
                 recorder.streamOpened();
             } catch (const std::runtime_error& e) {
                 return std::string(e.what());
             }
             recorder.setFileName("");  // finishes the file
             return std::string();
         }},
    };
}

// Each test gets its own fixture object and so its own temporary folder.
class SaveTargets : public ::testing::Test {
protected:
    korvane::testing::TempDir tmp;
};

}  // namespace

TEST_F(SaveTargets, EverySaverRefusesWhatIsNotARegularFileAtOnceAndLeavesIt) {
    const auto special = korvane::testing::makeSpecialFiles(tmp.dir);
    // Without this check, an empty list would let the loops below pass without testing anything.
    ASSERT_GE(special.size(), 5u);
    for (const Saver& saver : savers()) {
        for (const auto& target : special) {
            SCOPED_TRACE(std::string(saver.name) + " onto a " + target.name);
            // Taken anew for each pair, so a change is blamed on the saver and target that made
            // it.
            const auto before = folderContent(tmp.dir);
            // The time limit catches a saver that waits on its target, as a plain open of a FIFO
            // for writing waits for a reader.
            const auto start = std::chrono::steady_clock::now();
            const std::string message = saver.save(target.path);
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
            EXPECT_NE(message, "");
            // The recorder has its own word for anything that is not a recording.
            if (std::string(saver.name) != "recording" || target.name == "dangling link") {
                EXPECT_NE(message.find(target.toldOnSave), std::string::npos) << message;
            }
            // The message has to fit on one line.
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
            EXPECT_EQ(folderContent(tmp.dir), before) << "nothing created or replaced";
        }
    }
}

TEST_F(SaveTargets, EverySaverWritesThroughALinkToARegularFileAndKeepsTheLink) {
    for (const Saver& saver : savers()) {
        SCOPED_TRACE(saver.name);
        // A fresh folder for each saver keeps the file counts below exact.
        korvane::testing::TempDir dir;
        const std::string real = dir.path("real"), link = dir.path("link");
        // A WAVE file's start, which the recorder may replace.
        const korvane::testing::Bytes old{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'o', 'l', 'd'};
        korvane::testing::writeAll(real, old);
        // The link's target is relative, so it is resolved from the link's own folder and not from
        // the working directory.
        ASSERT_EQ(::symlink("real", link.c_str()), 0);
        ASSERT_EQ(saver.save(link), "");
        struct stat st {};
        // lstat looks at the link itself; stat would follow it and could not tell whether the link
        // had been replaced by a file.
        ASSERT_EQ(::lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_NE(korvane::testing::readAll(real), old);
        // Just "real" and "link".
        EXPECT_EQ(folderContent(dir.dir).size(), 2u) << "no temporary left";
        // An absent name is created; a regular file replaced.
        ASSERT_EQ(saver.save(dir.path("new")), "");
        // The second save meets the file the first one made, so it takes the path that replaces.
        ASSERT_EQ(saver.save(dir.path("new")), "");
        EXPECT_EQ(folderContent(dir.dir).size(), 3u);
    }
}

TEST_F(SaveTargets, ASaveKilledPartWayLeavesNothingVisible) {
    const std::string kept = tmp.path("kept.kvp");
    korvane::testing::writeText(kept, "old");
    // One round has an old file to protect, the other a name that must not appear.
    for (const std::string& path : {kept, tmp.path("new.kvp")}) {
        const auto before = folderContent(tmp.dir);
        // The save runs in a child process because SIGKILL ends it without destructors or exit
        // handlers, leaving no chance to clean up.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SaveFile file;
            // _exit keeps the child from running the test program's own exit work. An exit code, 2
            // here or 3 below, is not a signal, so the WIFSIGNALED check in the parent fails.
            if (!file.open(path).empty()) ::_exit(2);
            const std::vector<uint8_t> megabyte(1 << 20, 0x55);
            // A megabyte is written but the save is never completed, so the kill falls between the
            // writing and the replacing.
            writeAll(file.fd(), megabyte.data(), megabyte.size());
            ::raise(SIGKILL);
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        // The listing includes names that begin with a dot, as the next test relies on, so a
        // leftover temporary would show here too.
        EXPECT_EQ(folderContent(tmp.dir), before);
        EXPECT_EQ(readText(kept), "old");
    }
}

TEST_F(SaveTargets, TemporariesLeftByAKilledSaveGoAtTheNextSaveInTheirFolder) {
    // Creates a file and sets its access and modification times ageSeconds into the past, so the
    // test need not wait for a file to grow old.
    const auto make = [&](const std::string& name, int ageSeconds) {
        const std::string path = tmp.path(name);
        korvane::testing::writeText(path, "left");
        const timespec times[2] = {{::time(nullptr) - ageSeconds, 0}, {::time(nullptr) - ageSeconds, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
        return path;
    };
    make(".korvane-save-a1b2c3", 60);                 // left by a killed save: goes
    make(".korvane-save-d4e5f6", 0);                  // just made by another save: stays
    const std::string held = make(".korvane-save-0789ab", 60);  // another save still writing: stays
    make(".korvane-save-other-name", 60);             // not a name of ours: stays
    make("notes.txt", 60);
    // The lock belongs to this open file description, so another open of the same file conflicts
    // with it even within one process. It holds until holder is closed at the end.
    const int holder = ::open(held.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    const uint8_t bytes[] = {1};
    // An ordinary save in the same folder is what sets off the clearing.
    ASSERT_TRUE(writeRecordFile(tmp.path("x.kvp"), bytes, 1));
    const auto left = folderContent(tmp.dir);
    EXPECT_EQ(left.count(".korvane-save-a1b2c3"), 0u);
    // notes.txt is as old as the file that went, so age alone must not be enough to remove
    // something.
    for (const char* name : {".korvane-save-d4e5f6", ".korvane-save-0789ab", ".korvane-save-other-name", "notes.txt", "x.kvp"})
        EXPECT_EQ(left.count(name), 1u) << name;
    ::close(holder);
}
