// The settings file of any content: read as the start-up reads it (the buffer count, the sound
// system, the MIDI switch, the controller table, the learned controllers and the playing
// choices, which then hear controller, wheel and note messages), then written as "Save" writes
// it. Every key written reads back as written, and the file's other lines survive.
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "files/IniFile.h"
#include "files/Settings.h"
#include "forms/MidiLearn.h"
#include "forms/PlayingSetup.h"
#include "fuzz/FuzzInstrument.h"
#include "fuzz/SpecialInputs.h"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::FuzzInstrument rig;
    static fuzz::MemoryFile file;
    file.hold(data, size);
    const std::string path = *file.run({});

    // A special file of that name: refused, or (a link to nothing) read as a missing file.
    static fuzz::SpecialInputs special;
    try {
        if (!IniFile::load(special.pick(size).path).text().empty()) std::abort();
    } catch (const std::runtime_error&) {
    }

    IniFile ini;
    try {
        ini = IniFile::load(path);
    } catch (const std::runtime_error&) {
        if (size <= IniFile::kMaxBytes) std::abort();  // only an oversized file is refused
        return 0;
    }
    ini.ReadInteger(Settings::kAudio, Settings::kBuffers, Settings::kDefaultBuffers);
    ini.ReadInteger(Settings::kAudio, Settings::kSystem, Settings::kDefaultSystem);
    ini.ReadBool(Settings::kMidi, Settings::kDisabled, Settings::kDefaultDisabled);
    for (const char* name : Settings::kControllerNames) ini.ReadInteger(Settings::kCC, name, Settings::kDefaultCC);

    rig.k->learn.load(ini);
    // The playing choices, held to their ranges whatever the file says; then heard below.
    PlayingSetup playing;
    playing.load(ini, size % 2 == 1);
    const PlayingOptions o = playing.options();
    if (o.channel < 0 || o.channel > 16 || o.bendRange < 0 || o.bendRange > 24 || o.velocityVolume < 0 ||
        o.velocityVolume > 100 || o.velocityFilter < 0 || o.velocityFilter > 100)
        std::abort();
    rig.k->midi.setOptions(o);
    rig.k->midi.DoEvent(0xE0, static_cast<uint8_t>(size & 0x7F), static_cast<uint8_t>((size >> 7) & 0x7F));
    rig.k->midi.DoEvent(0x90, 69, static_cast<uint8_t>(size & 0x7F));
    for (int c = 0; c < 128; c += 3) rig.k->midi.DoEvent(0xB0, static_cast<uint8_t>(c), static_cast<uint8_t>(c ^ 0x55));
    rig.render(1);
    // The learned controllers, saved into the file, read back as they were.
    rig.k->learn.saveTo(ini);
    MidiLearn reread(rig.k->Form1);
    reread.load(IniFile::parse(ini.text()));
    for (int c = 0; c < 128; ++c)
        if (reread.targetOf(c) != rig.k->learn.targetOf(c)) std::abort();

    ini.WriteInteger(Settings::kAudio, Settings::kBuffers, 77);
    for (size_t i = 0; i < Settings::kControllerNames.size(); ++i)
        ini.WriteInteger(Settings::kCC, Settings::kControllerNames[i], static_cast<int32_t>(i));
    ini.WriteBool(Settings::kMidi, Settings::kDisabled, false);
    const IniFile again = IniFile::parse(ini.text());
    if (again.ReadInteger(Settings::kAudio, Settings::kBuffers, -1) != 77) std::abort();
    for (size_t i = 0; i < Settings::kControllerNames.size(); ++i)
        if (again.ReadInteger(Settings::kCC, Settings::kControllerNames[i], -1) != static_cast<int32_t>(i))
            std::abort();
    if (again.ReadBool(Settings::kMidi, Settings::kDisabled, true)) std::abort();
    return 0;
}
