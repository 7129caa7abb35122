/*
 * Drives the recording dialog by clicks, timer calls and hand-fed buffers, then reads the wave
 * file back from a temporary folder. Pressing Record creates the file and starts the output,
 * rig.play hands over buffers of 882 bytes, and Stop only arms Timer1, whose handler ends the
 * take. A writer on another thread puts the buffers on disk, so its progress is waited for with
 * eventually; once the timer handler has run, the file is complete and can be read directly. Fake
 * disks and file-size limits make the writer stall, run short or fail, and each such take must
 * still end as a valid file.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <string>
#include <vector>

#include "tests/TestFiles.h"
#include "tests/audio/RecordingRig.h"

using namespace korvane;
using korvane::test::eventually;
using korvane::test::le32;
using korvane::test::RecordingRig;
using korvane::test::rendered;
using korvane::testing::Bytes;
using korvane::testing::readAll;

namespace {

// A finished recording of n sample bytes: both sizes and the "fact" chunk agree with the length.
void expectFinished(const Bytes& b, uint32_t n) {
    // 46 header bytes come before the samples and a 12-byte "fact" chunk after them, so 88200
    // sample bytes make 88258. The size is asserted first because the reads below index up to the
    // last byte; a failure returns from this helper only, and the calling test goes on.
    ASSERT_EQ(b.size(), 46u + n + 12);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The RIFF size leaves out its own 8 leading bytes: 46 + n + 12 - 8 = n + 50.
    EXPECT_EQ(le32(b, 4), n + 50);
    EXPECT_EQ(le32(b, 42), n);
    EXPECT_EQ(std::string(b.begin() + 46 + n, b.begin() + 50 + n), "fact");
    EXPECT_EQ(le32(b, 50 + n), 4u);
    // The chunk counts samples, not bytes, and a sample takes two bytes: 8820 bytes give 4410.
    EXPECT_EQ(le32(b, 54 + n), n / 2);
}

mode_t newFileMode() {
    // The mask can only be read by setting another one, so it is put back at once. A mask of 022
    // gives 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A disk whose free space the test sets, and which can hold the writer inside the check.
struct FakeDisk final : FreeSpace {
    uint64_t bytesFree(int) override {
        // Counted before the wait below, so a test that sees calls rise knows the writer is inside
        // the check.
        ++calls;
        while (hold.load()) std::this_thread::yield();
        return free.load();
    }
    // Atomic because the test's thread changes these while the writer reads them.
    std::atomic<uint64_t> free{UINT64_MAX};
    std::atomic<bool> hold{false};
    std::atomic<int> calls{0};
};

// Member order matters: path needs tmp, and form refers into rig. Destruction runs backwards, so
// the rig is gone before the folder it records into.
class RecorderTest : public ::testing::Test {
protected:
    korvane::testing::TempDir tmp;
    std::string path = tmp.path("take.wav");
    RecordingRig rig;
    TForm4& form = rig.form;
};

}  // namespace

TEST_F(RecorderTest, OneSecondIsWhatTheRendererWritesByteForByte) {
    form.Show();
    form.Edit1 = path;
    form.click(form.MMSpeedButton1);
    EXPECT_TRUE(form.MMSpeedButton1.Down);
    EXPECT_FALSE(form.MMSpeedButton44.Down);
    EXPECT_TRUE(rig.k.Form1.LEDButton4.StateOn());
    EXPECT_TRUE(rig.k.Form3.LEDButton20.StateOn());
    EXPECT_TRUE(rig.output->running());
    EXPECT_TRUE(rig.recorder.Enabled());
    // The header is there as soon as the stream has opened.
    EXPECT_EQ(readAll(path).size(), 46u);

    // 60 buffers here and 40 after Stop make 100 * 882 = 88200 bytes, which is 44100 samples or
    // one second.
    rig.play(60);
    // Stop only starts the 250 ms: what plays meanwhile is still recorded.
    form.click(form.MMSpeedButton44);
    EXPECT_TRUE(form.Timer1.Enabled);
    EXPECT_TRUE(rig.output->running());
    rig.play(40);
    // Called by hand, so the test doesn't wait for the real interval.
    form.Timer1.OnTimer();
    EXPECT_FALSE(form.Timer1.Enabled);
    EXPECT_FALSE(rig.recorder.Enabled());
    EXPECT_FALSE(rig.output->running());
    EXPECT_FALSE(rig.k.store.SeqRunning);
    rig.play(5);  // no file any more

    const Bytes b = readAll(path);
    expectFinished(b, 88200);
    EXPECT_EQ(b.size(), 88258u);
    // Compares header and "fact" chunk as well as the sound, so a recording can't be told from a
    // render.
    EXPECT_EQ(b, rendered(tmp.path("render.wav"), 44100));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, newFileMode());
    EXPECT_TRUE(rig.messages.shown.empty());
}

TEST_F(RecorderTest, DialogStartsIdleAndBrowseTakesTheChosenPath) {
    EXPECT_EQ(form.Caption, "Korvane - HD Recording");
    EXPECT_EQ(form.Label1.Caption, "Filename");
    EXPECT_EQ(form.Edit1, "c:\\dravik.wav");
    EXPECT_EQ(form.MMSpeedButton3.Caption, "Browse");
    EXPECT_EQ(form.MMSpeedButton1.Caption, "Record");
    EXPECT_EQ(form.MMSpeedButton44.Caption, "Stop");
    EXPECT_EQ(form.MMSpeedButton2.Caption, "Close");
    EXPECT_TRUE(form.MMSpeedButton44.Down);
    EXPECT_FALSE(form.MMSpeedButton1.Down);
    EXPECT_EQ(form.Timer1.Interval, 250);
    EXPECT_FALSE(form.Timer1.Enabled);
    EXPECT_FALSE(rig.recorder.Enabled());

    // An empty result stands for a cancelled dialog, which must leave the name alone.
    rig.dialog.next.reset();
    form.click(form.MMSpeedButton3);
    EXPECT_EQ(form.Edit1, "c:\\dravik.wav");
    rig.dialog.next = path;
    form.click(form.MMSpeedButton3);
    EXPECT_EQ(form.Edit1, path);
    ASSERT_EQ(rig.dialog.seen.size(), 2u);
    // The cancelled dialog was noted too, so the second one has index 1.
    const DialogSetup& s = rig.dialog.seen[1];
    EXPECT_EQ(s.title, "Select Dravik recording file");
    EXPECT_EQ(s.filter, "Wave audio files (*.wav)|*.wav|All files (*.*)|*.*");
    EXPECT_TRUE(s.save);
    EXPECT_TRUE(s.overwritePrompt);
    EXPECT_EQ(s.defaultExt, "");
}

TEST_F(RecorderTest, CloseFinishesTheFileAndLeavesTheSequencerPlaying) {
    form.Show();
    form.Edit1 = path;
    form.click(form.MMSpeedButton1);
    rig.play(10);
    form.click(form.MMSpeedButton2);
    EXPECT_FALSE(form.Visible);
    // Close finishes the file without the timer: 10 * 882 = 8820 bytes are there right after the
    // click.
    expectFinished(readAll(path), 8820);
    EXPECT_TRUE(rig.output->running());
    EXPECT_TRUE(rig.recorder.Enabled());
    // The recorder is still enabled and gets these buffers, but with its file finished they must
    // not lengthen it.
    rig.play(5);
    expectFinished(readAll(path), 8820);
}

TEST_F(RecorderTest, ActivationStopsAPlayingSequencer) {
    rig.k.Form1.LEDButton4.click();
    ASSERT_TRUE(rig.output->running());
    form.Show();
    EXPECT_FALSE(rig.k.Form1.LEDButton4.StateOn());
    EXPECT_FALSE(rig.k.Form3.LEDButton20.StateOn());
    EXPECT_FALSE(rig.k.store.SeqRunning);
    EXPECT_FALSE(rig.output->running());
    // A second activation finds the sequencer stopped; if it merely toggled the button, this would
    // start it again.
    form.FormActivate();  // and again: nothing more happens
    EXPECT_FALSE(rig.k.Form1.LEDButton4.StateOn());
}

// Clicking back into the dialog to press Stop leaves the take running; the status bar's text
// follows it.
TEST_F(RecorderTest, ActivationDuringARecordingLeavesItRunning) {
    form.Show();
    EXPECT_EQ(form.recordingStatus(), "");
    form.Edit1 = path;
    form.click(form.MMSpeedButton1);
    rig.play(1000);
    form.FormActivate();
    EXPECT_TRUE(rig.k.Form1.LEDButton4.StateOn());
    EXPECT_TRUE(rig.output->running());
    // The writer may lag behind the played buffers, so the text is checked only after all 882000
    // bytes are written. At 88200 bytes a second that is 0:10, and 0.882 MB rounds to 0.9.
    ASSERT_TRUE(eventually([&] { return rig.recorder.bytesWritten() == 1000 * 882; }));
    EXPECT_EQ(form.recordingStatus(), "Recording 0:10  0.9 MB");
    form.click(form.MMSpeedButton44);
    form.Timer1Timer();
    EXPECT_EQ(form.recordingStatus(), "");
    expectFinished(readAll(path), 1000 * 882);
}

TEST_F(RecorderTest, ReopeningTheStreamDuringARecordingGoesOnInTheSameFile) {
    form.Edit1 = path;
    form.click(form.MMSpeedButton1);
    rig.play(10);
    // As saving the setup does.
    rig.output->Stop();
    // The take must outlive the closed stream: 10 buffers before and 10 after end up behind one
    // header as 17640 bytes.
    rig.output->Close();
    rig.output->Open();
    rig.output->Start();
    rig.play(10);
    form.click(form.MMSpeedButton44);
    form.Timer1Timer();
    expectFinished(readAll(path), 20 * 882);
}

TEST_F(RecorderTest, RecordFailsWithTheMessageAndStopDown) {
    ::mkdir(tmp.path("folder").c_str(), 0755);
    const struct {
        const char* what;
        std::string edit;
    } cases[] = {
        {"a folder that does not exist", tmp.path("missing/take.wav")},
        {"a folder's own name", tmp.path("folder")},
        {"no name", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new rig for each case starts with no messages, so exactly one is expected each time.
        RecordingRig r;
        r.form.Edit1 = c.edit;
        r.form.click(r.form.MMSpeedButton1);
        ASSERT_EQ(r.messages.shown, std::vector<std::string>{"Error creating wave file"});
        EXPECT_TRUE(r.form.MMSpeedButton44.Down);
        EXPECT_FALSE(r.form.MMSpeedButton1.Down);
        // A failed start arms the timer as well; its handler then disables the recorder and must
        // not show a second message.
        EXPECT_TRUE(r.form.Timer1.Enabled);
        EXPECT_FALSE(r.output->running());
        r.form.Timer1Timer();
        EXPECT_FALSE(r.recorder.Enabled());
        EXPECT_FALSE(r.k.store.SeqRunning);
        EXPECT_FALSE(r.output->running());
        EXPECT_EQ(r.messages.shown.size(), 1u);
    }
    EXPECT_FALSE(std::filesystem::exists(tmp.path("missing")));
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path("folder")));
    // Nothing is left beside the files either.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(tmp.dir)) ++entries;
    // The one entry is "folder", made by the test itself.
    EXPECT_EQ(entries, 1u);
}

TEST_F(RecorderTest, AnExistingFileThatIsNotWaveIsLeftByteForByte) {
    // An empty file, plain text, a RIFF file of another kind, and one of 11 bytes that breaks off
    // a letter before "WAVE" is complete.
    const std::vector<Bytes> contents = {
        {},
        Bytes{'h', 'e', 'l', 'l', 'o', '\n'},
        Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' ', 1, 2, 3},
        Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V'},
    };
    for (const Bytes& content : contents) {
        SCOPED_TRACE(content.size());
        korvane::testing::writeAll(path, content);
        RecordingRig r;
        r.form.Edit1 = path;
        r.form.click(r.form.MMSpeedButton1);
        EXPECT_EQ(r.messages.shown, std::vector<std::string>{"Error creating wave file"});
        EXPECT_TRUE(r.form.MMSpeedButton44.Down);
        // Buffers played after the refusal must not reach the file either.
        r.play(3);
        r.form.Timer1Timer();
        EXPECT_EQ(readAll(path), content);
    }
}

TEST_F(RecorderTest, AnExistingWaveFileIsReplaced) {
    // Longer than the second take, so leftovers of the old file would show in the size: 17698
    // bytes against 2704.
    rig.record(path, 20);
    ::chmod(path.c_str(), 0600);
    RecordingRig again;
    again.record(path, 3);
    expectFinished(readAll(path), 3 * 882);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The old file's 0600 is not carried over; the new one gets the mode of a freshly created
    // file.
    EXPECT_EQ(st.st_mode & 0777, newFileMode());
    EXPECT_TRUE(again.messages.shown.empty());
}

// The disk must keep the buffer's size and 10240 bytes free beyond what still waits.
TEST_F(RecorderTest, AFullDiskFinishesTheFileAtOnce) {
    FakeDisk disk;
    rig.recorder.setFreeSpace(disk);
    form.Edit1 = path;
    form.click(form.MMSpeedButton1);
    // One buffer at a time, each written before the next, so nothing else waits.
    auto playOne = [&] {
        const uint64_t before = rig.recorder.bytesWritten();
        rig.play(1);
        // The second condition is for the buffer that ends the file: bytesWritten no longer rises
        // then, and waiting for it alone would time out.
        ASSERT_TRUE(eventually([&] { return rig.recorder.bytesWritten() > before || !rig.recorder.hasFile(); }));
    };
    for (int i = 0; i < 5; ++i) playOne();
    // 882 + 10240 = 11122 bytes still let the buffer through; one byte less ends the file before
    // that buffer is written.
    disk.free = 882 + 10240;  // just enough
    playOne();
    EXPECT_EQ(rig.recorder.bytesWritten(), 6u * 882);
    disk.free = 882 + 10240 - 1;
    playOne();
    EXPECT_FALSE(rig.recorder.hasFile());
    // Finished there, while the sequencer still plays.
    expectFinished(readAll(path), 6 * 882);
    EXPECT_TRUE(rig.output->running());
    // Space that comes back does not resume the take: the file stays at six buffers.
    disk.free = UINT64_MAX;
    rig.play(5);
    form.click(form.MMSpeedButton44);
    form.Timer1Timer();
    expectFinished(readAll(path), 6 * 882);
    EXPECT_EQ(rig.messages.shown, std::vector<std::string>{"Recording ended early: the disk is full"});
}

// A write that fails part-way (here at a file-size limit) finishes the file at the last whole
// buffer; when even the "fact" chunk finds no room, whole buffers make it.
TEST_F(RecorderTest, AFailingWriteFinishesTheFileWithWholeBuffers) {
    // Five buffers end at byte 4456, and the 12-byte chunk needs 4468. A limit of 4897 cuts the
    // sixth buffer in half but has room for the chunk. A limit of 4462 has not, so the fifth
    // buffer is given up and the file ends at 3586.
    struct {
        uint64_t limit;
        uint32_t kept;
    } cases[] = {
        {46 + 5 * 882 + 441, 5 * 882},
        {46 + 5 * 882 + 6, 4 * 882},
    };
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        RecordingRig r;
        rlimit lim = old;
        // Only the soft limit is lowered; the hard one stays, so the old value can be set again
        // without privileges.
        lim.rlim_cur = c.limit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
        r.form.Edit1 = path;
        r.form.click(r.form.MMSpeedButton1);
        r.play(8);
        const bool ended = eventually([&] { return !r.recorder.hasFile(); });
        // Restored before anything is asserted, so a failure can't leave the limit on the rest of
        // the program.
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
        ASSERT_TRUE(ended);
        r.form.click(r.form.MMSpeedButton44);
        r.form.Timer1Timer();
        expectFinished(readAll(path), c.kept);
        EXPECT_EQ(r.messages.shown, std::vector<std::string>{"Recording ended early: the file could not be written"});
    }
    ::signal(SIGXFSZ, SIG_DFL);
}

// When the disk stalls for longer than the ring holds, the file ends where the hole begins.
TEST_F(RecorderTest, AWriterThatFallsBehindEndsTheFileAtTheHole) {
    FakeDisk disk;
    disk.hold = true;
    rig.recorder.setFreeSpace(disk);
    form.Edit1 = path;
    form.click(form.MMSpeedButton1);
    std::vector<uint8_t> buffer(882);
    // The bytes differ along the buffer, so a shifted or torn one would not compare equal.
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<uint8_t>(i * 7);
    rig.output->played(buffer.data(), 882);
    ASSERT_TRUE(eventually([&] { return disk.calls > 0; }));  // the writer holds that one
    // Each buffer takes 4 bytes more than its own 882 in the ring, and one that fits only in part
    // does not count.
    const int fit = static_cast<int>(WaveFileRecorder::kRingBytes / (4 + 882));
    // The first fit buffers fill the ring and the last 50 find no room. With the one the writer
    // already holds, 1 + fit buffers reach the file.
    for (int i = 0; i < fit + 50; ++i) rig.output->played(buffer.data(), 882);
    disk.hold = false;
    ASSERT_TRUE(eventually([&] { return !rig.recorder.hasFile(); }));
    form.click(form.MMSpeedButton44);
    form.Timer1Timer();
    const Bytes b = readAll(path);
    expectFinished(b, static_cast<uint32_t>((1 + fit) * 882));
    // The 882 bytes before the 12-byte chunk must be one whole buffer, not the start of a cut one.
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), b.end() - 12 - 882));
    EXPECT_EQ(rig.messages.shown, std::vector<std::string>{"Recording ended early: the disk could not keep up"});
}

// Play pressed after the dialog was activated: Record still starts (not stops) the sequencer.
TEST_F(RecorderTest, RecordWithTheSequencerAlreadyPlayingRecordsIt) {
    form.Show();
    // Pressed after Show, since activating the dialog would have stopped it.
    rig.k.Form1.LEDButton4.click();
    form.Edit1 = path;
    form.click(form.MMSpeedButton1);
    EXPECT_TRUE(rig.output->running());
    EXPECT_TRUE(rig.k.Form1.LEDButton4.StateOn());
    EXPECT_TRUE(rig.k.store.SeqRunning);
    rig.play(4);
    form.click(form.MMSpeedButton44);
    form.Timer1Timer();
    expectFinished(readAll(path), 4 * 882);
}
