// The whole instrument in a test: what it plays through, and a heavy setting to play.
#pragma once

#include <memory>

#include "app/Instrument.h"

namespace korvane::test {

// A stream (WaveOut or LiveStream) over a device (a stepped ManualAudioDevice, a real one, the
// null one), both made by the instrument through factory() and kept where the test reaches them.
template <class Stream, class Device>
struct KeptOutput {
    Instrument::OutputFactory factory() {
        return [this](Engine& e) -> std::unique_ptr<OutputStream> {
            auto d = std::make_unique<Device>();
            device = d.get();
            auto s = std::make_unique<Stream>(e, std::move(d));
            stream = s.get();
            return s;
        };
    }
    Device* device = nullptr;
    Stream* stream = nullptr;
};

// What costs the render loop and the sequencer most: fast steps over three, high resonance,
// distortion, delay feedback, the first selector changed.
inline void setHeavy(Instrument& k) {
    k.Form3.MMLedspin1.setValue(280);
    k.Form3.MMledspin2.setValue(3);
    k.Form1.MMWheel(20).setValue(900);
    k.Form1.MMWheel(42).setValue(500);
    k.Form1.MMWheel(27).setValue(20000);
    k.Form1.MMWheel(26).setValue(5000);
    k.Form1.comboBox(1).choose(1);
}

}  // namespace korvane::test
