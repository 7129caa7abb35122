/*
 * Records played buffers into a WAV file without making the thread that delivers them wait for the
 * disk. streamOpened() makes the file and starts a writer thread; bufferPlayed() puts each buffer
 * into ring_ behind its length, and drain() on the writer thread takes them out and appends them
 * to wav_. The file can be ended from two sides: finishFile() joins the writer before it touches
 * wav_, while end() closes the file on the writer thread and leaves the reason in ending_.
 */
#include "audio/WaveFileRecorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace korvane {

namespace {

// An existing file may only be replaced by a recording when it is a WAVE file itself.
bool isWaveFile(const std::string& path) {
    // Without O_NONBLOCK the open would wait for a writer if the path had become a FIFO since the
    // stat() in streamOpened().
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    uint8_t head[12];
    size_t got = 0;
    while (got < sizeof head) {
        const ssize_t r = ::read(fd, head + got, sizeof head - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    ::close(fd);
    return got == sizeof head && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
}

}  // namespace

const char* endingMessage(WaveFileRecorder::Ending why) {
    switch (why) {
        case WaveFileRecorder::Ending::kNone:
            return "";
        case WaveFileRecorder::Ending::kDiskFull:
            return "Recording ended early: the disk is full";
        case WaveFileRecorder::Ending::kWriteFailed:
            return "Recording ended early: the file could not be written";
        case WaveFileRecorder::Ending::kTooLong:
            return "Recording ended early: a WAV file holds at most 13 hours";
        case WaveFileRecorder::Ending::kFellBehind:
            return "Recording ended early: the disk could not keep up";
    }
    return "";
}

WaveFileRecorder::WaveFileRecorder(FreeSpace& space) : space_(&space) {}

WaveFileRecorder::~WaveFileRecorder() { finishFile(); }

void WaveFileRecorder::setFileName(const std::string& name) {
    finishFile();
    fileName_ = name;
    created_ = false;
}

void WaveFileRecorder::streamOpened() {
    // created_ stays set after an early ending, so reopening the stream does not replace the cut
    // recording; setFileName() clears it.
    if (fileName_.empty() || created_) return;
    struct stat st {};
    if (::stat(fileName_.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || !isWaveFile(fileName_)))
        throw std::runtime_error(fileName_ + " is not a WAVE file");
    // Made under a temporary name, so a file it replaces goes only once the new one exists.
    if (!wav_.openBeside(fileName_)) throw std::runtime_error("cannot create " + fileName_ + ": " + wav_.error());
    if (!wav_.moveIntoPlace()) {
        const std::string why = wav_.error();
        // The descriptor is still open after a failed move; left so, finishFile() would take it
        // for a recording to finish.
        wav_.discard();
        throw std::runtime_error("cannot create " + fileName_ + ": " + why);
    }
    created_ = true;
    ended_ = false;
    stop_ = false;
    if (!ring_) ring_ = std::make_unique<ByteRing>(kRingBytes);
    ring_->clear();
    overflow_.store(false);
    written_.store(0);
    ending_.store(Ending::kNone);
    fileOpen_.store(true);
    accepting_.store(true);
    writer_ = std::thread([this] { writerLoop(); });
}

void WaveFileRecorder::bufferPlayed(const uint8_t* bytes, uint32_t n) {
    // Announced before the check, so finishFile can wait for a copy that is under way.
    inPush_.fetch_add(1);
    if (n > 0 && enabled_.load(std::memory_order_relaxed) && accepting_.load() &&
        !overflow_.load(std::memory_order_relaxed)) {
        // Length and bytes go in together or not at all: a 2000-byte buffer needs 2004 free bytes.
        if (ring_->space() >= sizeof n + n) {
            ring_->write(&n, sizeof n);
            ring_->write(bytes, n);
            ring_->publish();
        } else {
            // Nothing after a hole: the file ends where the writer fell behind.
            overflow_.store(true, std::memory_order_release);
        }
    }
    inPush_.fetch_sub(1, std::memory_order_release);
}

void WaveFileRecorder::finishFile() {
    // The default sequential order matters: either bufferPlayed() sees accepting_ false, or the
    // loop below sees its inPush_ count and waits, so no copy runs while the ring is cleared.
    accepting_.store(false);
    while (inPush_.load() != 0) std::this_thread::yield();
    if (writer_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        writer_.join();
    }
    // The writer has written everything handed over; it may have ended the file itself.
    if (wav_.isOpen()) {
        const bool ok = wav_.finish();
        written_.store(wav_.dataBytes());
        if (!ok) ending_.store(Ending::kWriteFailed);
    }
    fileOpen_.store(false);
    if (ring_) ring_->clear();
    overflow_.store(false);
}

void WaveFileRecorder::writerLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // Read before drain(), so one full drain still follows the stop request and takes the last
        // buffers.
        const bool stopping = stop_;
        lock.unlock();
        drain();
        lock.lock();
        if (stopping) return;
        // bufferPlayed() does not notify, so the timeout is what brings the writer back to the
        // ring.
        wake_.wait_for(lock, std::chrono::milliseconds(10), [this] { return stop_; });
    }
}

void WaveFileRecorder::drain() {
    for (;;) {
        // Read before the ring: everything handed over before a hole is then visible.
        const bool behind = overflow_.load(std::memory_order_acquire);
        if (ring_->available() == 0) {
            if (behind && !ended_) end(Ending::kFellBehind);
            return;
        }
        uint32_t n = 0;
        ring_->read(&n, sizeof n);
        if (scratch_.size() < n) scratch_.resize(n);
        ring_->read(scratch_.data(), n);
        if (ended_) continue;
        // Sound still in the ring will need disk room too: for a 2000-byte buffer with 6012 bytes
        // waiting, 18252 bytes must be free.
        const uint64_t waiting = ring_->available() + wav_.unwritten();
        if (!wav_.fits(n)) {
            end(Ending::kTooLong);
        } else if (space_->bytesFree(wav_.fd()) < n + kSpareBytes + waiting) {
            end(Ending::kDiskFull);
        } else if (!wav_.append(scratch_.data(), n)) {
            end(Ending::kWriteFailed);
        } else {
            written_.store(wav_.dataBytes(), std::memory_order_release);
        }
    }
}

// Runs on the writer thread. fileOpen_ is cleared last, so whoever sees hasFile() turn false can
// already read the final size and the reason.
void WaveFileRecorder::end(Ending why) {
    accepting_.store(false);
    wav_.finish();
    ended_ = true;
    written_.store(wav_.dataBytes(), std::memory_order_release);
    ending_.store(why);
    fileOpen_.store(false, std::memory_order_release);
}

}  // namespace korvane
