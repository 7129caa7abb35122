// The whole instrument with an offline stream, its recording dialog, a scripted file dialog and
// the messages it showed; renders buffers as the device would play them.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/Instrument.h"
#include "audio/OfflineOutput.h"
#include "audio/WaveOut.h"
#include "controls/MessageBox.h"
#include "engine/LittleEndian.h"
#include "tests/TestFiles.h"
#include "tests/files/ScriptedDialog.h"
#include "tests/support/InstrumentRig.h"
#include "tools/OfflineRender.h"

namespace korvane::test {

struct KeptMessages final : MessageBox {
    void show(const std::string& text) override { shown.push_back(text); }
    std::vector<std::string> shown;
};

struct RecordingRig {
    RecordingRig()
        : k([this](Engine& e) {
              auto out = std::make_unique<OfflineOutput>(e);
              output = out.get();
              return out;
          },
              dialog, {}, &messages) {}
    // Over a stream of the test's own (output stays null).
    explicit RecordingRig(const Instrument::OutputFactory& makeOutput) : k(makeOutput, dialog, {}, &messages) {}

    // Renders n buffers and hands each to the recorder as the device would once it has played it.
    void play(int n) {
        std::vector<uint8_t> bytes(2 * kBufferSamples);
        WaveHdr hdr{bytes.data(), static_cast<uint32_t>(bytes.size()), 0};
        for (int i = 0; i < n; ++i) {
            bool more = true;
            k.engine.MMWaveOut1BufferLoad(hdr, more);
            output->played(bytes.data(), static_cast<uint32_t>(bytes.size()));
            k.Form3.poll();
        }
    }
    // The whole recording run: Record, n buffers, Stop, and Timer1 when it fires.
    void record(const std::string& path, int n) {
        k.Form4.Edit1 = path;
        k.Form4.click(k.Form4.MMSpeedButton1);
        play(n);
        k.Form4.click(k.Form4.MMSpeedButton44);
        k.Form4.Timer1Timer();
    }

    korvane::testing::ScriptedDialog dialog;
    KeptMessages messages;
    OfflineOutput* output = nullptr;
    Instrument k;
    TForm4& form = k.Form4;
    WaveFileRecorder& recorder = k.MMWaveFile1;
};

// Waits for what another thread does; generous, since the machine may be loaded.
template <class Condition>
bool eventually(Condition done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A recording rig over the real stream and a device of the given type, both kept where the
// test can reach them.
template <class Device>
struct StreamRecordingRig : KeptOutput<WaveOut, Device> {
    StreamRecordingRig() : rig(this->factory()) {}
    RecordingRig rig;
};

// What korvane-render writes for that many samples.
inline korvane::testing::Bytes rendered(const std::string& path, int64_t samples) {
    RenderOptions o;
    o.samples = samples;
    o.out = path;
    if (!renderOffline(o).empty()) return {};
    return korvane::testing::readAll(path);
}

inline uint32_t le32(const std::vector<uint8_t>& b, size_t at) { return at + 4 <= b.size() ? getLE32(b.data(), at) : 0; }

}  // namespace korvane::test
