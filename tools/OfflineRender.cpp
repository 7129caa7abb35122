#include "tools/OfflineRender.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <memory>
#include <stdexcept>
#include <vector>

#include "app/Instrument.h"
#include "audio/OfflineOutput.h"
#include "audio/WavWriter.h"
#include "files/RecordFile.h"
#include "files/IniFile.h"
#include "files/InputFile.h"
#include "midi/SmfReader.h"
#include "tools/EventsFile.h"

namespace korvane {

namespace {

// Files come from the command line: no command asks for one.
class NoDialog final : public FileDialog {
public:
    std::optional<std::string> run(const DialogSetup&) override { return std::nullopt; }
};

std::string absolute(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return path;
    return std::string(cwd) + "/" + path;
}

// A file named on the command line must be a regular file that can be read; a short one is fine.
std::string checkReadable(const std::string& what, const std::string& path) {
    InputFile in;
    if (std::string why = in.open(path); !why.empty()) return "cannot read " + what + " file " + path + ": " + why;
    return {};
}

// The events file's actions, from at most kMaxEventsFileBytes.
std::string readEvents(const std::string& path, std::vector<RenderEvent>& events) {
    std::vector<uint8_t> bytes;
    if (std::string why = readInputFile(path, kMaxEventsFileBytes, bytes); !why.empty())
        return "cannot read events file " + path + ": " + why;
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    EventsParseResult parsed = parseEvents(in);
    if (!parsed.error.empty()) return "events file " + path + ": " + parsed.error;
    events = std::move(parsed.events);
    return {};
}

// The MIDI file's bytes, at most kMaxMidiFileBytes; its header is looked at before the rest is read.
std::string readMidi(const std::string& path, std::vector<uint8_t>& bytes) {
    const auto cannot = [&](const std::string& why) { return "cannot read MIDI file " + path + ": " + why; };
    const std::string tooLarge = "it is larger than " + std::to_string(kMaxMidiFileBytes) + " bytes";
    InputFile in;
    if (std::string why = in.open(path); !why.empty()) return cannot(why);
    if (in.size() > kMaxMidiFileBytes) return cannot(tooLarge);
    if (std::string why = in.read(bytes, 4); !why.empty()) return cannot(why);
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "MThd", 4) != 0)
        return "MIDI file " + path + ": " + readSmf(bytes).error;
    // One byte beyond the limit shows a file that grew since it was opened.
    if (std::string why = in.read(bytes, kMaxMidiFileBytes - 4 + 1); !why.empty()) return cannot(why);
    if (bytes.size() > kMaxMidiFileBytes) return cannot(tooLarge);
    return {};
}

}  // namespace

void applyRenderEvent(InstrumentControl& control, const RenderEvent& e) {
    switch (e.kind) {
        case RenderEvent::kMidi:
            control.midiEvent(static_cast<uint8_t>(e.a), static_cast<uint8_t>(e.b), static_cast<uint8_t>(e.c));
            break;
        case RenderEvent::kKnob:
            control.setKnob(static_cast<Knob>(e.a), e.b);
            break;
        case RenderEvent::kSwitch: {
            const auto s = static_cast<SoundSwitch>(e.a);
            control.setSwitch(s, !control.switchOn(s));
            break;
        }
        case RenderEvent::kSelect:
            control.select(static_cast<Selector>(e.a), e.b);
            break;
        case RenderEvent::kPhrase:
            control.choosePhrase(e.a);
            break;
    }
}

std::string renderOffline(const RenderOptions& opt, const std::atomic<bool>* stop) {
    const std::pair<const char*, const std::optional<std::string>*> inputs[] = {
        {"state", &opt.state},   {"patch", &opt.patch}, {"sequence", &opt.seq},
        {"events", &opt.events}, {"MIDI", &opt.midi},   {"settings", &opt.learn},
        {"Scala", &opt.scala},   {"keyboard mapping", &opt.kbm}};
    for (const auto& [what, file] : inputs)
        if (file->has_value())
            if (std::string err = checkReadable(what, **file); !err.empty()) return err;

    std::vector<RenderEvent> events;
    if (opt.events)
        if (std::string err = readEvents(*opt.events, events); !err.empty()) return err;
    int64_t samples = opt.samples;
    if (opt.midi) {
        std::vector<uint8_t> bytes;
        if (std::string err = readMidi(*opt.midi, bytes); !err.empty()) return err;
        const SmfResult smf = readSmf(bytes);
        if (!smf.error.empty()) return "MIDI file " + *opt.midi + ": " + smf.error;
        // Behind the events file's actions: at one buffer, those come first.
        for (const SmfMessage& m : smf.messages)
            events.push_back({RenderEvent::kMidi, m.sample, 0, m.status, m.data1, m.data2});
        if (samples < 0) samples = smf.endSample + 2 * kSmfSampleRate;
        if (samples > kMaxRenderSamples) return "MIDI file " + *opt.midi + " is too long for one WAV file";
    }
    // Each event goes before the buffer its sample falls in (exact: at its sample); in the order
    // above within a buffer (a sample).
    std::stable_sort(events.begin(), events.end(), [&opt](const RenderEvent& a, const RenderEvent& b) {
        return opt.exact ? a.sample < b.sample : a.sample / kBufferSamples < b.sample / kBufferSamples;
    });
    Tuning tuning;
    tuning.kind = opt.tuning;
    tuning.a4 = opt.a4;
    if (opt.scala)
        if (std::string problem = tuning.loadScala(*opt.scala, opt.kbm.value_or("")); !problem.empty())
            return problem;
    IniFile learned;
    if (opt.learn) {
        try {
            learned = IniFile::load(*opt.learn);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
    }

    // Written beside the output under a temporary name, renamed only when complete.
    const std::string out = absolute(opt.out);
    WavWriter wav;
    auto fail = [&](const std::string& why) {
        wav.discard();
        return why;
    };
    if (!wav.openBeside(out)) return fail("cannot write " + opt.out + ": " + wav.error());

    // Start-up, the loads as the menu commands load these files, the mode, Play.
    NoDialog dialog;
    auto k = std::make_unique<Instrument>(
        [](Engine& engine) { return std::make_unique<OfflineOutput>(engine); }, dialog);
    InstrumentControl& control = k->control;
    // This thread renders: every note and action it hands over applies at once, however many.
    control.renderOnThisThread();
    auto load = [](const std::optional<std::string>& path, size_t size, auto apply) {
        if (!path) return;
        uint8_t bytes[StateRecord::kSize];
        apply(bytes, readRecordFile(absolute(*path), bytes, size));
    };
    load(opt.state, StateRecord::kSize, [&](const uint8_t* b, size_t got) { control.loadState(b, got); });
    load(opt.patch, PatchRecord::kSize, [&](const uint8_t* b, size_t got) { control.loadPatch(b, got); });
    load(opt.seq, SeqRecord::kSize, [&](const uint8_t* b, size_t got) { control.loadSequence(b, got); });
    k->learn.load(learned);
    control.setPlayingOptions(opt.playing);
    // Through the setup dialog, whose sequencer labels follow the tuning.
    if (tuning.kind != TuningKind::Table) k->Form2.applyTuning(std::move(tuning));
    control.setExternalMode(opt.external);
    // Live mode starts with the voice released, as after a key-up.
    if (opt.exact) control.silenceVoice();
    control.play();

    int16_t samplesOut[kBufferSamples];
    std::vector<uint8_t> bytes(2 * kBufferSamples);
    size_t next = 0;
    for (int64_t buffer = 0, rendered = 0; rendered < samples; ++buffer, rendered += kBufferSamples) {
        if (stop != nullptr && stop->load(std::memory_order_relaxed))
            return fail("interrupted; " + opt.out + " not written");
        // Each buffer cut at its events' samples with --exact, as a device's callback renders it;
        // otherwise they all go before it.
        int at = 0;
        for (;;) {
            for (; next < events.size() && (opt.exact ? events[next].sample <= rendered + at
                                                      : events[next].sample / kBufferSamples == buffer);
                 ++next)
                applyRenderEvent(control, events[next]);
            const int to = opt.exact && next < events.size() && events[next].sample < rendered + kBufferSamples
                               ? static_cast<int>(events[next].sample - rendered)
                               : kBufferSamples;
            control.render(samplesOut + at, to - at);
            at = to;
            if (at == kBufferSamples) break;
        }
        for (int i = 0; i < kBufferSamples; ++i) {
            const auto v = static_cast<uint16_t>(samplesOut[i]);
            bytes[2 * i] = static_cast<uint8_t>(v & 0xFF);
            bytes[2 * i + 1] = static_cast<uint8_t>(v >> 8);
        }
        if (!wav.append(bytes.data(), bytes.size()))
            return fail("cannot write " + opt.out + ": " + std::strerror(errno));
        control.poll();
    }
    if (!wav.finish()) return fail("cannot write " + opt.out + ": " + std::strerror(errno));
    if (!wav.moveIntoPlace()) return fail("cannot write " + opt.out + ": " + wav.error());
    return {};
}

}  // namespace korvane
