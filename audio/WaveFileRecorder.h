// The recorder MMWaveFile1, the output stream's next component: when the stream opens it
// creates the file its name gives and writes the header; every buffer the device has played
// while it is enabled is appended; clearing (or changing) the name finishes the file.
//
// The stream's service thread only copies each played buffer into a ring allocated once; a
// writer thread of the recorder does the file work, so the sound never waits on the disk.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/ByteRing.h"
#include "audio/FreeSpace.h"
#include "audio/StreamSink.h"
#include "audio/WavWriter.h"

namespace korvane {

class WaveFileRecorder final : public StreamSink {
public:
    // Why a file ended before its name was cleared.
    enum class Ending : uint8_t { kNone, kDiskFull, kWriteFailed, kTooLong, kFellBehind };

    // About 11.9 s of sound may wait for the disk before the recording is cut.
    static constexpr size_t kRingBytes = size_t{1} << 20;
    // Room the disk must keep beyond each buffer and what still waits to be written.
    static constexpr uint64_t kSpareBytes = 10240;

    explicit WaveFileRecorder(FreeSpace& space = StatvfsFreeSpace::instance());
    // Finishes an open file. The stream must no longer hand buffers over.
    ~WaveFileRecorder() override;
    WaveFileRecorder(const WaveFileRecorder&) = delete;
    WaveFileRecorder& operator=(const WaveFileRecorder&) = delete;

    // ---- user-interface thread ----
    // Finishes the open file, after writing every buffer handed over until now; the next
    // stream open creates the file of the new name (none for an empty name).
    void setFileName(const std::string& name);
    const std::string& FileName() const { return fileName_; }
    // Only an enabled recorder takes played buffers.
    void setEnabled(bool on) { enabled_.store(on, std::memory_order_relaxed); }
    bool Enabled() const { return enabled_.load(std::memory_order_relaxed); }
    // While no file is open.
    void setFreeSpace(FreeSpace& space) { space_ = &space; }

    // A file is open and taking buffers.
    bool hasFile() const { return fileOpen_.load(std::memory_order_acquire); }
    // Sample bytes in the file so far.
    uint64_t bytesWritten() const { return written_.load(std::memory_order_acquire); }
    // Why the last file ended early, once; kNone when it did not.
    Ending takeEnding() { return ending_.exchange(Ending::kNone); }

    // ---- StreamSink ----
    // Creates the file (replacing a WAVE file of that name) when the name is set and its file
    // has not been made yet; a stream that reopens during a recording goes on with the same
    // file. Throws std::runtime_error when the file cannot be created or a file of that name
    // is not a WAVE file, which is then left as it is.
    void streamOpened() override;
    void streamClosed() override {}
    void bufferPlayed(const uint8_t* bytes, uint32_t n) override;

private:
    void finishFile();
    void writerLoop();
    void drain();
    void end(Ending why);

    FreeSpace* space_;
    std::string fileName_;
    bool created_ = false;  // the file of this name has been made (it may have ended since)

    // Shared with the service thread: lock-free. Made with the first file, so an instrument
    // that never records does not carry it.
    std::unique_ptr<ByteRing> ring_;
    std::atomic<bool> enabled_{false};
    std::atomic<bool> accepting_{false};
    std::atomic<int> inPush_{0};
    std::atomic<bool> overflow_{false};

    // The writer thread's; the user-interface thread touches them only while it is not running.
    WavWriter wav_{0};  // unbuffered: what was written survives a crash
    std::vector<uint8_t> scratch_;
    bool ended_ = false;
    std::thread writer_;
    std::mutex mutex_;  // the writer's wake-up, between it and the user-interface thread only
    std::condition_variable wake_;
    bool stop_ = false;

    std::atomic<bool> fileOpen_{false};
    std::atomic<uint64_t> written_{0};
    std::atomic<Ending> ending_{Ending::kNone};
};

// The message shown when a recording ended before it was stopped; empty for kNone.
const char* endingMessage(WaveFileRecorder::Ending why);

}  // namespace korvane
