// korvane: the desktop application.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "audio/LiveStream.h"
#include "audio/WaveOut.h"
#include "files/PresetBank.h"
#include "files/Settings.h"
#include "files/StartFolders.h"
#include "midi/RtMidiPort.h"
#include "ui/Application.h"
#include "ui/Desktop.h"

namespace {

bool haveDisplay() {
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* s = std::getenv(v);
        if (s != nullptr && *s != '\0') return true;
    }
    return false;
}

// JACK, PulseAudio or ALSA, whichever opens first, else silence paced by the clock (the window
// says so once). Live mode (the default) renders in the device's callback; Classic through the
// ring of buffers.
std::unique_ptr<korvane::OutputStream> modeOutput(korvane::Engine& engine, korvane::DspMeter& meter, bool live,
                                                  korvane::AudioSystem system) {
    if (live) return std::make_unique<korvane::LiveStream>(engine, system, &meter);
    return korvane::makeOutputStream(engine, korvane::AudioSystem::Automatic, &meter);
}

korvane::Instrument::Environment environment(korvane::AudioSystem system) {
    korvane::Instrument::Environment e;
    e.settingsPath = korvane::Settings::defaultPath();
    // Classic's port; Live's is the sound device's own. Save changes the mode while it runs.
    e.midiPort = std::make_unique<korvane::RtMidiPort>();
    e.makeModeOutput = [system](korvane::Engine& engine, korvane::DspMeter& meter, bool live) {
        return modeOutput(engine, meter, live, system);
    };
    // The dialogs start where the user was last; a first load in the factory sounds.
    const korvane::DialogStartFolders start =
        korvane::dialogStartFolders(e.settingsPath, korvane::PresetBank().folder());
    e.dialogFolder = start.save;
    e.loadFolder = start.load;
    return e;
}

}  // namespace

int main(int argc, char** argv) {
    if (!haveDisplay()) {
        std::fprintf(stderr,
                     "korvane: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                     "korvane-render renders the sound to a WAV file without one\n");
        return 1;
    }
    korvane::ui::Application app(argc, argv);
    // The application ends when its start-up window closes, not with its last visible window.
    app.setQuitOnLastWindowClosed(false);
    app.quitOnTerminationSignals();
    korvane::Settings settings(korvane::Settings::defaultPath());
    const korvane::IniFile ini = settings.read();
    const bool live = korvane::Settings::liveMode(ini);
    const korvane::AudioSystem system = korvane::audioSystemFromIndex(
        ini.ReadInteger(korvane::Settings::kAudio, korvane::Settings::kSystem, korvane::Settings::kDefaultSystem));
    korvane::ui::Desktop desktop(
        [live, system](korvane::Engine& engine, korvane::DspMeter& meter) {
            return modeOutput(engine, meter, live, system);
        },
        [system] { return environment(system); });
    desktop.start();
    const int rc = app.exec();
    desktop.shutdown();
    return rc;
}
