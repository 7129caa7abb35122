#include "plugin/KorvanePlugin.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <stdexcept>
#include <thread>

#include "audio/OfflineOutput.h"
#include "audio/Resampler.h"
#include "files/RecordFile.h"
#include "engine/Envelope.h"
#include "plugin/SoundControls.h"
#include "sequencer/StepTiming.h"

namespace korvane {

namespace {

size_t portIndex(ControlPort::Kind kind) {
    const auto& ports = controlPorts();
    for (size_t i = 0; i < ports.size(); ++i)
        if (ports[i].kind == kind) return i;
    return 0;
}

const size_t kPlayPort = portIndex(ControlPort::kPlay);
const size_t kTempoPort = portIndex(ControlPort::kTempo);
const size_t kModePort = portIndex(ControlPort::kMode);
const size_t kFollowPort = portIndex(ControlPort::kFollow);
const size_t kTuningPort = portIndex(ControlPort::kTuning);
const size_t kChannelPort = portIndex(ControlPort::kChannel);
const size_t kBendPort = portIndex(ControlPort::kBendRange);
const size_t kVelocityVolumePort = portIndex(ControlPort::kVelocityVolume);
const size_t kVelocityFilterPort = portIndex(ControlPort::kVelocityFilter);

const char* fileWhat(FileKind kind) {
    switch (kind) {
        case FileKind::kPatch:
            return "patch";
        case FileKind::kSequence:
            return "sequence";
        case FileKind::kState:
            return "state";
        case FileKind::kScale:
            return "scale";
        case FileKind::kMapping:
            return "keyboard mapping";
    }
    return "";
}

const char* loadCaption(FileKind kind) {
    switch (kind) {
        case FileKind::kPatch:
            return "LOAD PATCH : ";
        case FileKind::kSequence:
            return "LOAD SEQ : ";
        case FileKind::kState:
            return "LOAD STATE : ";
        case FileKind::kScale:
            return "LOAD SCALE : ";
        case FileKind::kMapping:
            return "LOAD KEYBOARD MAP : ";
    }
    return "";
}

size_t recordSize(FileKind kind) {
    switch (kind) {
        case FileKind::kPatch:
            return PatchRecord::kSize;
        case FileKind::kSequence:
            return SeqRecord::kSize;
        case FileKind::kState:
            return StateRecord::kSize;
        default:
            break;
    }
    return 0;
}

}  // namespace

KorvanePlugin::KorvanePlugin(double hostRate) : hostRate_(hostRate) {
    if (!std::isfinite(hostRate) || hostRate <= 0.0) throw std::invalid_argument("bad sample rate");
    if (hostRate != kSampleRate) {
        // Frames are mapped between the two clocks in whole numbers.
        if (hostRate != std::floor(hostRate) || hostRate > 1e7) throw std::invalid_argument("sample rate not served");
        resampler_ = std::make_unique<Resampler>(kSampleRate, hostRate);
        startResampler();
    }
    Tuning equal;
    equal.kind = TuningKind::Equal;
    equalKeys_ = tuneKeys(equal);
    const auto& ports = controlPorts();
    controls_.assign(ports.size(), nullptr);
    for (const ControlPort& p : ports) lastPort_.push_back(p.start);
    lastBits_.assign(ports.size(), 0xFFFFFFFFu);
    build();
    snapshots_[0] = snapshots_[1] = captureState();
}

KorvanePlugin::~KorvanePlugin() = default;

void KorvanePlugin::build() {
    control_.reset();
    k_ = std::make_unique<InstrumentCore>([](Engine& e) { return std::make_unique<OfflineOutput>(e); });
    control_ = std::make_unique<InstrumentControl>(*k_);
    control_->start();
    control_->holdStepClock(true);
    // The voice starts released at level 0: silence until the first note or step, where the
    // program would play its 5 Hz start-up pitch from the moment its stream starts.
    control_->silenceVoice();
    applyTuning();
    applyPlayingOptions();
}

void KorvanePlugin::applyTuning() {
    // Scala file plays in equal temperament until a scale is loaded.
    const int32_t t = lastPort_[kTuningPort];
    if (t == 1)
        control_->useOwnTuning();
    else
        control_->retune(t == 2 && haveScala_ ? scalaKeys_ : equalKeys_);
}

void KorvanePlugin::applyPlayingOptions() {
    PlayingOptions o;
    o.channel = lastPort_[kChannelPort];
    o.bendRange = lastPort_[kBendPort];
    o.velocityVolume = lastPort_[kVelocityVolumePort];
    o.velocityFilter = lastPort_[kVelocityFilterPort];
    control_->setPlayingOptions(o);
}

void KorvanePlugin::startResampler() {
    // The converter is fed in pieces of one size, so it settles on buffers of one size: this
    // run-in grows them, measures its delay and how far its output, which comes in bursts,
    // can fall behind the plain ratio. Silence with one impulse among it: where the impulse
    // comes out is the converter's own delay. The impulse has long died away at the end, so
    // what the converter then holds is silence.
    resampler_->prime(kPiece);
    const double ratio = hostRate_ / kSampleRate;
    const size_t room = resampler_->maxOutput(kPiece);
    std::vector<float> in(kPiece, 0.0f), out;
    constexpr int kPieces = 2000, kImpulsePiece = 100;
    out.reserve(static_cast<size_t>(kPieces) * room);
    // The lag of the output behind the plain ratio moves between these two.
    double fed = 0, worst = 0, least = 0;
    for (int i = 0; i < kPieces; ++i) {
        in[0] = i == kImpulsePiece ? 1.0f : 0.0f;
        const size_t before = out.size();
        out.resize(before + room);
        out.resize(before + resampler_->process(in.data(), kPiece, out.data() + before, room));
        fed += kPiece;
        const double lag = fed * ratio - static_cast<double>(out.size());
        worst = std::max(worst, lag);
        least = std::min(least, lag);
    }
    size_t peak = 1;
    for (size_t i = 1; i + 1 < out.size(); ++i)
        if (std::abs(out[i]) > std::abs(out[peak])) peak = i;
    // The peak between frames, from the parabola through it and its neighbours.
    const double a = out[peak - 1], b = out[peak], c = out[peak + 1];
    const double between = a - 2 * b + c != 0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0.0;
    const double ownDelay = static_cast<double>(peak) + between - kImpulsePiece * kPiece * ratio;
    const double held = fed * ratio - static_cast<double>(out.size());

    // Also the piece still being gathered when a block ends has not reached the converter.
    fifoLead_ = static_cast<size_t>(std::ceil(worst - least + kPiece * ratio)) + 2;
    fifo_.assign(fifoLead_ + kMaxBlock + 2 * room + resampler_->maxOutput(kMaxBlock), 0.0f);
    pieceRoom_ = room;
    fifoFill_ = fifoLead_;
    pieceFill_ = 0;
    latencyFrames_ = static_cast<float>(std::nearbyint(static_cast<double>(fifoLead_) + ownDelay + held));
}

void KorvanePlugin::activate() {
    if (ranSinceActivate_) {
        // The voice starts afresh as at a program start; the sound and the sequence stay.
        const PluginState kept = captureState();
        build();
        restoreState(kept);
        if (resampler_) {
            resampler_->reset();
            startResampler();
        }
    }
    ranSinceActivate_ = false;
    hostFrame0_ = 0;
    engine0_ = 0;
    following_ = false;
    lastStepFrame_ = -1;
    transport_ = HostTransport(kSampleRate);
}

int64_t KorvanePlugin::engineFrame(uint32_t hostFrame) const {
    if (!resampler_) return hostFrame;
    const auto rate = static_cast<int64_t>(hostRate_);
    return (hostFrame0_ + hostFrame) * kSampleRate / rate - engine0_;
}

void KorvanePlugin::beginBlock(uint32_t frames) {
    // Notes and loads handed to the engine in this block apply at once, on this thread.
    control_->renderOnThisThread();
    ranSinceActivate_ = true;
    blockFrames_ = frames;
    enginePos_ = 0;
    applyPendingLoad();
    readControls();
    if (stateChanged_) publishState();
    syncPlay();
}

void KorvanePlugin::readControls() {
    const auto& ports = controlPorts();
    InstrumentControl& c = *control_;
    for (size_t i = 0; i < ports.size(); ++i) {
        if (controls_[i] == nullptr) continue;
        uint32_t bits;
        std::memcpy(&bits, controls_[i], sizeof bits);
        if (bits == lastBits_[i]) continue;
        lastBits_[i] = bits;
        const std::optional<int32_t> p = portPosition(ports[i], *controls_[i]);
        if (!p || *p == lastPort_[i]) continue;
        lastPort_[i] = *p;
        stateChanged_ = true;
        switch (ports[i].kind) {
            case ControlPort::kKnob:
            case ControlPort::kSwitch:
            case ControlPort::kSelector:
                setSoundControl(c, ports[i], *p);
                break;
            case ControlPort::kTuning:
                applyTuning();
                break;
            case ControlPort::kBendRange:
            case ControlPort::kChannel:
            case ControlPort::kVelocityVolume:
            case ControlPort::kVelocityFilter:
                applyPlayingOptions();
                break;
            case ControlPort::kTempo:
                c.setTempo(*p);
                followedPerStep_ = 0;  // the step length the host's tempo gives is set again
                break;
            default:
                break;  // Play, mode and Follow host act by their level (syncPlay)
        }
    }
    c.setExternalMode(lastPort_[kModePort] != 0);
}

void KorvanePlugin::syncPlay() {
    InstrumentControl& c = *control_;
    // Only Play starts the sequencer, so that a track's notes are never covered by it; while
    // it plays, a host with a transport runs it on its grid, a host without one leaves it on
    // its own tempo.
    const bool played = lastPort_[kPlayPort] != 0;
    const bool follow = played && lastPort_[kFollowPort] != 0 && transport_.known();
    const bool want = follow ? transport_.rolling() : played;
    if (follow && want && !following_) {
        // The transport starts: the sequence plays from step 1, its first step on the next
        // sixteenth of the host's bar.
        c.stop();
        following_ = true;
        followedPerStep_ = 0;
        lastStepFrame_ = engine0_ + enginePos_ - 1;
        c.restartSequence();
        c.play();
    } else if (c.playing() != want) {
        if (want)
            c.play();
        else
            c.stop();
    }
    if (following_ && !(follow && want)) {
        following_ = false;
        c.useOwnTempo();
    }
    if (following_) followTempo();
    c.holdStepClock(!c.playing());
}

void KorvanePlugin::followTempo() {
    const double perStep = std::clamp(transport_.framesPerStep(), 1.0, 1e8);
    if (perStep == followedPerStep_) return;
    followedPerStep_ = perStep;
    // The steps are put on the host's grid; the sequencer's own count must not reach its end
    // first, also in a step that has run longer than a new, faster tempo's. The gate is the
    // phrase's share of this length.
    followedStep_ = static_cast<int32_t>(std::ceil(perStep)) + 1;
    control_->setHostStep(followedStep_);
}
void KorvanePlugin::midi(uint32_t frame, const uint8_t* msg, uint32_t size) {
    if (size == 0 || size > 3) return;
    const uint8_t status = msg[0];
    // Notes and the pitch wheel; the handler keeps to the channel port's channel. Controllers
    // are left out: the ports are the plugin's controls.
    const uint8_t kind = status & 0xF0;
    if (kind != 0x80 && kind != 0x90 && kind != 0xE0) return;
    renderTo(engineFrame(std::min(frame, blockFrames_)));
    control_->midiNow(status, size > 1 ? msg[1] : 0, size > 2 ? msg[2] : 0);
}

void KorvanePlugin::transport(uint32_t frame, const HostTransport::Report& report) {
    renderTo(engineFrame(std::min(frame, blockFrames_)));
    transport_.report(engine0_ + enginePos_, report);
    followedPerStep_ = 0;
    syncPlay();
}

void KorvanePlugin::editStep(uint32_t frame, int step, StepField field, int32_t value) {
    renderTo(engineFrame(std::min(frame, blockFrames_)));
    control_->editStep(step, field, value);
    stateChanged_ = true;
}

void KorvanePlugin::editPhrase(uint32_t frame, PhraseField field, int32_t value) {
    renderTo(engineFrame(std::min(frame, blockFrames_)));
    control_->editPhrase(field, value);
    stateChanged_ = true;
}

void KorvanePlugin::choosePhrase(uint32_t frame, int phrase) {
    renderTo(engineFrame(std::min(frame, blockFrames_)));
    control_->choosePhrase(phrase);
    stateChanged_ = true;
}

void KorvanePlugin::copyPhrase(uint32_t frame) {
    renderTo(engineFrame(std::min(frame, blockFrames_)));
    control_->copyPhrase();
}

void KorvanePlugin::pastePhrase(uint32_t frame) {
    renderTo(engineFrame(std::min(frame, blockFrames_)));
    control_->pastePhrase();
    stateChanged_ = true;
}

PhraseView KorvanePlugin::phraseView() const {
    SeqStore& store = k_->store;
    const SeqData& d = store.ui();
    PhraseView v;
    v.phrase = limited(store.CurPhrase, 1, kPhrases);
    v.next = limited(store.NextPhrase, 1, kPhrases);
    v.playing = store.SeqRunning;
    const int p = v.phrase - 1;
    v.steps = d.PhraseSteps[p];
    v.gate = d.PhraseGate[p];
    // The first direction the tick applies, as the direction buttons would show it.
    const uint8_t flags[] = {d.PhraseForward[p], d.PhraseAlternate[p], d.PhraseReverse[p], d.PhraseRandom[p]};
    v.direction = -1;
    for (int i = 3; i >= 0; --i)
        if (flags[i]) v.direction = i;
    for (int s = 0; s < kViewSteps; ++s) {
        v.note[s] = d.SeqNote[p][s];
        v.octave[s] = d.SeqOctave[p][s];
        v.play[s] = d.SeqPlay[p][s] != 0;
        v.stretch[s] = d.SeqStretch[p][s] != 0;
    }
    return v;
}

void KorvanePlugin::renderTo(int64_t to) {
    while (enginePos_ < to) {
        if (following_ && transport_.rolling()) {
            const int64_t from = std::max(engine0_ + enginePos_, lastStepFrame_ + 1);
            const int64_t next = transport_.nextStepFrame(from) - engine0_;
            if (next < to) {
                renderSpan(enginePos_, next);
                enginePos_ = next;
                // The tick falls on the grid.
                control_->beginGridStep();
                lastStepFrame_ = engine0_ + next;
                renderSpan(enginePos_, enginePos_ + 1);
                ++enginePos_;
                control_->endGridStep(followedStep_);
                continue;
            }
        }
        renderSpan(enginePos_, to);
        enginePos_ = to;
    }
}

void KorvanePlugin::renderSpan(int64_t from, int64_t to) {
    while (from < to) {
        const int m = static_cast<int>(std::min<int64_t>(to - from, kChunk));
        control_->render(chunk_, m);
        if (resampler_) {
            for (int i = 0; i < m; ++i) {
                piece_[pieceFill_++] = static_cast<float>(chunk_[i]) / 32768.0f;
                if (pieceFill_ == kPiece) {
                    fifoFill_ += resampler_->process(piece_, kPiece, fifo_.data() + fifoFill_, pieceRoom_);
                    pieceFill_ = 0;
                }
            }
        } else {
            // The engine's 16-bit sample / 32768: exact in a float. Eight at a time: each
            // sample sign-extended into the upper half of a 32-bit lane (2^16 times its value),
            // converted exactly, and scaled by 2^-31.
            float* dest = out_ + from;
            int i = 0;
            const __m128 scale = _mm_set1_ps(0x1p-31f);
            for (; i + 8 <= m; i += 8) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk_ + i));
                const __m128i zero = _mm_setzero_si128();
                _mm_storeu_ps(dest + i, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(zero, v)), scale));
                _mm_storeu_ps(dest + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(zero, v)), scale));
            }
            for (; i < m; ++i) dest[i] = static_cast<float>(chunk_[i]) / 32768.0f;
        }
        from += m;
    }
}

void KorvanePlugin::endBlock() {
    renderTo(engineFrame(blockFrames_));
    // The sequencer's changes for the windows, as the program's timer takes them.
    control_->poll();
    if (resampler_) {
        const size_t n = blockFrames_;
        const size_t have = std::min(n, fifoFill_);
        // The converter's ringing may overshoot full scale; the engine's own samples never do.
        std::transform(fifo_.begin(), fifo_.begin() + static_cast<ptrdiff_t>(have), out_,
                       [](float v) { return std::clamp(v, -1.0f, 1.0f); });
        if (have < n) {
            std::fill(out_ + have, out_ + n, 0.0f);
            ++underruns_;
        }
        std::copy(fifo_.begin() + static_cast<ptrdiff_t>(have), fifo_.begin() + static_cast<ptrdiff_t>(fifoFill_),
                  fifo_.begin());
        fifoFill_ -= have;
    }
    if (latency_) *latency_ = latencyFrames_;
    if (step_) *step_ = control_->playing() ? static_cast<float>(control_->litStep()) : 0.0f;
    hostFrame0_ += blockFrames_;
    engine0_ += enginePos_;
}

void KorvanePlugin::applyPendingLoad() {
    for (;;) {
        LoadSlot& slot = slots_[slotRead_ % kSlots];
        if (!slot.filled.load(std::memory_order_acquire)) return;
        InstrumentControl& c = *control_;
        switch (slot.kind) {
            case FileKind::kPatch:
                c.loadPatch(slot.bytes, slot.got);
                break;
            case FileKind::kSequence:
                c.loadSequence(slot.bytes, slot.got);
                break;
            case FileKind::kState:
                c.loadState(slot.bytes, slot.got);
                break;
            case FileKind::kScale:
            case FileKind::kMapping:
                scalaKeys_ = slot.keys;
                haveScala_ = true;
                applyTuning();
                stateChanged_ = true;
                break;
        }
        slot.filled.store(false, std::memory_order_release);
        ++slotRead_;
        stateChanged_ = true;
    }
}

KorvanePlugin::LoadSlot* KorvanePlugin::freeSlot() {
    // With every slot still waiting for a block start, this waits for one, for two seconds.
    LoadSlot& slot = slots_[slotWrite_ % kSlots];
    for (int waited = 0; slot.filled.load(std::memory_order_acquire); ++waited) {
        if (waited == 2000) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return &slot;
}

std::string KorvanePlugin::loadFile(FileKind kind, const std::string& path) {
    if (kind == FileKind::kScale || kind == FileKind::kMapping) return loadTuningFile(kind, path);
    uint8_t bytes[StateRecord::kSize] = {};
    std::string why;
    const size_t got = readRecordFile(path, bytes, recordSize(kind), &why);
    if (got == 0) return std::string("cannot load ") + fileWhat(kind) + " file " + path + ": " + why;
    LoadSlot* const free = freeSlot();
    if (free == nullptr)
        return std::string("cannot load ") + fileWhat(kind) + " file " + path + ": the plugin is not running";
    LoadSlot& slot = *free;
    std::memcpy(slot.bytes, bytes, got);
    slot.kind = kind;
    slot.got = got;
    slot.filled.store(true, std::memory_order_release);
    ++slotWrite_;
    return loadCaption(kind) + upperFileName(path);
}

std::string KorvanePlugin::loadTuningFile(FileKind kind, const std::string& path) {
    const std::string refused = std::string("cannot load ") + fileWhat(kind) + " file " + path + ": ";
    std::string text(ScalaLimits::kMaxFileBytes + 1, '\0'), why;
    const size_t got = readRecordFile(path, reinterpret_cast<uint8_t*>(text.data()), text.size(), &why);
    if (got == 0) return refused + why;
    if (got > ScalaLimits::kMaxFileBytes) return refused + "longer than a Scala file can be";
    text.resize(got);
    if (kind == FileKind::kScale) {
        ScalaScale s;
        if (std::string problem = readScalaScale(text, s); !problem.empty()) return refused + problem;
        scale_ = std::move(s);
    } else {
        KeyboardMapping m;
        if (std::string problem = readKeyboardMapping(text, m); !problem.empty()) return refused + problem;
        mapping_ = std::move(m);
    }
    const std::string loaded = loadCaption(kind) + upperFileName(path);
    // A mapping waits for its scale.
    if (!scale_) return loaded + " (no scale loaded yet)";
    Tuning t;
    t.kind = TuningKind::Scala;
    t.scale = *scale_;
    t.mapping = mapping_;
    LoadSlot* const free = freeSlot();
    if (free == nullptr) return refused + "the plugin is not running";
    LoadSlot& slot = *free;
    slot.keys = tuneKeys(t);
    slot.kind = kind;
    slot.got = 0;
    slot.filled.store(true, std::memory_order_release);
    ++slotWrite_;
    return loaded;
}

PluginState KorvanePlugin::captureState() {
    PluginState s;
    s.patch = control_->patch().encode();
    s.seq = control_->sequence().bytes();
    s.nextPhrase = control_->nextPhrase();
    s.ports = lastPort_;
    s.haveScala = haveScala_;
    s.scalaKeys = scalaKeys_.hz;
    return s;
}

void KorvanePlugin::publishState() {
    const int target = 1 - published_.load();
    if (reading_.load() == target) return;  // stateChanged_ stays: the next block tries again
    PluginState& s = snapshots_[target];
    // Into storage of the same sizes: nothing is allocated.
    s.patch = control_->patch().encode();
    s.seq = control_->sequence().bytes();
    s.nextPhrase = control_->nextPhrase();
    std::copy(lastPort_.begin(), lastPort_.end(), s.ports.begin());
    s.haveScala = haveScala_;
    s.scalaKeys = scalaKeys_.hz;
    published_.store(target);
    stateChanged_ = false;
}

PluginState KorvanePlugin::saveState() {
    for (;;) {
        const int p = published_.load();
        reading_.store(p);
        if (published_.load() != p) continue;  // a newer one came between: read that
        PluginState copy = snapshots_[p];
        reading_.store(-1);
        return copy;
    }
}

void KorvanePlugin::restoreState(const PluginState& s) {
    InstrumentControl& c = *control_;
    c.loadSequence(s.seq.data(), s.seq.size());
    c.loadPatch(s.patch.data(), s.patch.size());
    c.restorePlayPosition(s.nextPhrase);
    lastPort_ = s.ports;
    haveScala_ = s.haveScala;
    scalaKeys_.hz = s.scalaKeys;
    applyTuning();
    applyPlayingOptions();
    stateChanged_ = true;
    publishState();
}

}  // namespace korvane
