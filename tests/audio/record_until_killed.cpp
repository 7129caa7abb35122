// A recording that never ends: records the start-up sequence into argv[1] for argv[2] buffers,
// says "ready" once they are all in the file, and waits to be killed.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tests/audio/RecordingRig.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const int buffers = std::atoi(argv[2]);
    korvane::test::RecordingRig rig;
    rig.form.Edit1 = argv[1];
    rig.form.click(rig.form.MMSpeedButton1);
    if (!rig.messages.shown.empty()) return 1;
    rig.play(buffers);
    const uint64_t expected = static_cast<uint64_t>(buffers) * 882;
    if (!korvane::test::eventually([&] { return rig.recorder.bytesWritten() == expected; })) return 1;
    std::puts("ready");
    std::fflush(stdout);
    for (;;) ::pause();
}
