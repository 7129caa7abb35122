// The whole instrument for a fuzz target: started up as the application starts, the sequencer
// playing, and a file dialog that answers with an in-memory file holding the fuzzer's bytes.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Instrument.h"
#include "audio/OfflineOutput.h"

namespace korvane::fuzz {

// A file that lives only in memory; its /proc path opens like any other file.
class MemoryFile final : public FileDialog {
public:
    MemoryFile() : fd_(::memfd_create("korvane-fuzz", 0)), path_("/proc/self/fd/" + std::to_string(fd_)) {}
    ~MemoryFile() override { ::close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    void hold(const uint8_t* data, size_t size) {
        if (::ftruncate(fd_, 0) != 0) return;
        for (size_t done = 0; done < size;) {
            const ssize_t n = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }
    // What the file holds now.
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out;
        uint8_t chunk[4096];
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(fd_, chunk, sizeof chunk, at);
            if (n <= 0) break;
            out.insert(out.end(), chunk, chunk + n);
            at += n;
        }
        return out;
    }
    // The dialog's answer: this file, or once the path given to answerOnce.
    std::optional<std::string> run(const DialogSetup&) override {
        if (!once_) return path_;
        std::optional<std::string> answer = std::move(once_);
        once_.reset();
        return answer;
    }
    void answerOnce(const std::string& path) { once_ = path; }

private:
    int fd_;
    std::string path_;
    std::optional<std::string> once_;
};

struct FuzzInstrument {
    FuzzInstrument() {
        k->Form1.LEDButton4.click();  // Play
    }
    // n buffers as the stream would ask for them, the window following after each.
    void render(int n) {
        for (int i = 0; i < n; ++i) {
            bool more = true;
            k->engine.MMWaveOut1BufferLoad(hdr, more);
            k->Form3.poll();
        }
    }

    MemoryFile file;
    std::unique_ptr<Instrument> k = std::make_unique<Instrument>(
        [](Engine& engine) { return std::make_unique<OfflineOutput>(engine); }, file);
    std::vector<uint8_t> bytes = std::vector<uint8_t>(2 * kBufferSamples);
    WaveHdr hdr{bytes.data(), static_cast<uint32_t>(bytes.size()), 0};
};

}  // namespace korvane::fuzz
