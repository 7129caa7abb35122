/*
 * Runs patch saving and loading against real files in a temporary folder and compares the bytes,
 * the panel and the engine afterwards. A Rig joins a panel, a scripted dialog and the PatchFile
 * under test. A save copies the panel into the image CurPatch and writes that image out; a load
 * reads a file over the image and then sets the panel and engine from it. Because the image
 * outlives each call, several tests depend on what an earlier save or load left in it, so their
 * steps can't be reordered freely.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "forms/PatchFile.h"
#include "tests/TestFiles.h"
#include "tests/files/ScriptedDialog.h"
#include "tests/forms/PanelFixture.h"

using namespace korvane;
using korvane::testing::Panel;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

using korvane::testing::ScriptedDialog;

// A panel with its patch operations.
struct Rig {
    // PatchFile is built from the three members above it, and members are initialised in the order
    // declared, so patch has to stay last. It keeps using dialog afterwards: a path put into
    // dialog.next is what the next save or load is answered with.
    std::unique_ptr<Panel> panel = std::make_unique<Panel>();
    SharedDialogs dialogs{"/start"};
    ScriptedDialog dialog;
    PatchFile patch{dialogs, panel->form, dialog};

    TForm1& form() { return panel->form; }
    // Passing nullopt plays a cancelled dialog. The path stays in dialog.next after the call.
    SaveResult save(const std::optional<std::string>& path) {
        dialog.next = path;
        return patch.SavePatch();
    }
    // The result tells three cases apart: nullopt for a cancelled dialog, 0 when nothing could be
    // read, otherwise the number of bytes taken from the file.
    std::optional<size_t> load(const std::optional<std::string>& path) {
        dialog.next = path;
        return patch.LoadPatch();
    }
};

// Writes the low byte first whatever the host's byte order. The cast to unsigned makes the shifts
// work on the two's complement pattern: -37 is 0xFFFFFFDB and goes out as DB FF FF FF.
void put32(Bytes& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

using korvane::testing::readAll;
using korvane::testing::writeAll;

// The start-up patch as the record layout describes it, built byte by byte.
Bytes startUpPatch() {
    // clang-format off
    const int32_t starts[42] = {
        0, 0, 0, 0, 0, 0,                          //  1.. 6 octaves, semitones, detunes
        16384, 16384, 16384, 0,                    //  7..10 pulse widths, mix, ring mod
        500, 500, 32768, 500,                      // 11..14 volume envelope
        500, 1000, 32768, 500,                     // 15..18 filter envelope
        999, 1, 0, 0,                              // 19..22 cut-off, resonance, env-mod, track
        1, 1, 16384, 0, 0, 0,                      // 23..28 LFO rates, volume, delay
        1, 1, 0, 1, 0, 0,                          // 29..34 waveforms, noise, filter type, LFO waves
        0, 0, 0, 0, 0, 0,                          // 35..40 matrix amounts
        1, 0,                                      // 41..42 glide, distortion
    };
    // clang-format on
    Bytes b(260, 0);
    // The layout is Version at 0, Reserved at 4, fifty knob slots from 8, twelve switch bytes from
    // 208 and ten selectors from 220, which ends at 260.
    put32(b, 0, 3);
    // Knob n lies at 8 + 4 x (n - 1), so knob 42 starts at byte 172. Slots 43 to 50 keep the zeros
    // the buffer was made with.
    for (int n = 1; n <= 42; ++n) put32(b, 8 + 4 * (n - 1), starts[n - 1]);
    return b;  // switches off, selectors at item 0, reserved bytes zero
}

// Gives each test a new folder of its own, so that files with the same name can't meet and a test
// may count what a folder holds.
class PatchFileTest : public ::testing::Test {
protected:
    // mkdtemp writes the final name over the X's, so the template has to be a writable array. It
    // creates the folder for its owner alone; the wider mode lets the child that drops to another
    // user reach the files inside.
    void SetUp() override {
        char tmpl[] = "/tmp/korvane-patch-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ::chmod(dir.c_str(), 0755);
    }
    // A test can leave a folder without write permission, and an ordinary user can't delete
    // entries from such a folder. The owner's rights are therefore put back before everything is
    // removed.
    void TearDown() override {
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_directory()) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    std::string dir;
};

}  // namespace

// The expected bytes are built without PatchRecord, so a mistake made alike in its encoding and
// decoding would still show here.
TEST_F(PatchFileTest, TheStartUpPatchIsExactlyTheRecordLayout) {
    Rig rig;
    EXPECT_EQ(rig.patch.CurPatch, PatchRecord{}) << "zero-filled before the first capture";
    ASSERT_EQ(rig.save(path("start.kvp")), SaveResult::kSaved);
    EXPECT_EQ(readAll(path("start.kvp")), startUpPatch());
}

// Loads a file with a distinct value in every place the panel doesn't use, then saves it again.
// The save replaces only what the panel owns, plus Version and Reserved; the rest comes back from
// the image that the load filled.
TEST_F(PatchFileTest, SaveWritesTheWholePanelAndReservedBytesSurvive) {
    Bytes file = startUpPatch();
    put32(file, 0, -12345);      // any version is accepted
    put32(file, 4, 0x7EADBEEF);  // Reserved: written back as 0
    // Each unused place gets its own value, so a slot written back one place off would not compare
    // equal.
    for (int slot = 43; slot <= 50; ++slot) put32(file, 8 + 4 * (slot - 1), -slot * 1000);
    for (int byte = 4; byte <= 12; ++byte) file[208 + byte - 1] = static_cast<uint8_t>(0xA0 + byte);
    for (int slot = 8; slot <= 10; ++slot) put32(file, 220 + 4 * (slot - 1), 0x01020304 * slot);
    put32(file, 8 + 4 * 2, -37);   // MMWheel3: negative, in range
    put32(file, 8 + 4 * 28, 2);    // MMWheel29: PULSE
    file[208] = 7;                 // LEDButton17: non-zero is on
    file[210] = 1;                 // LEDButton2
    put32(file, 220 + 4 * 0, 10);  // ComboBox1: OSC1
    // ComboBox8 uses the seventh selector slot, index 6, as there is no slot for a ComboBox7. Its
    // item 5 maps to ring source 9, which is checked below.
    put32(file, 220 + 4 * 6, 5);   // ComboBox8: Noise
    writeAll(path("in.kvp"), file);

    Rig rig;
    rig.load(path("in.kvp"));
    EXPECT_EQ(rig.form().MMWheel(3).Value(), -37);
    EXPECT_TRUE(rig.form().LEDButton17.StateOn());
    EXPECT_FALSE(rig.form().LEDButton23.StateOn());
    EXPECT_TRUE(rig.panel->positions.LEDButton2.load());
    EXPECT_EQ(rig.panel->engine.ModSelOsc1FM.load(), 10);
    EXPECT_EQ(rig.panel->engine.RingModSource.load(), 9);
    EXPECT_EQ(rig.panel->engine.Osc1Wave.load(), 5);
    EXPECT_EQ(rig.panel->last(), "LOAD PATCH : IN.KVP");

    ASSERT_EQ(rig.save(path("out.kvp")), SaveResult::kSaved);
    Bytes expected = file;
    // Three places differ from the file that was loaded: Version becomes 3, Reserved becomes 0,
    // and the switch byte 7 comes back as 1 because the panel only knows on and off.
    put32(expected, 0, 3);
    put32(expected, 4, 0);
    expected[208] = 1;
    EXPECT_EQ(readAll(path("out.kvp")), expected);
}

// Knob values are held to the nearest end of the knob's range, while a selector index outside its
// items becomes no selection, -1, instead of the nearest item.
TEST_F(PatchFileTest, OutOfRangeValuesAreClampedOrUnselected) {
    Bytes file = startUpPatch();
    put32(file, 8 + 4 * 18, 5000);       // MMWheel19 1..999
    put32(file, 8 + 4 * 0, -100);        // MMWheel1 -3..3
    put32(file, 8 + 4 * 12, 0);          // MMWheel13 1..32768
    put32(file, 8 + 4 * 28, 99);         // MMWheel29 0..4
    put32(file, 8 + 4 * 40, INT32_MIN);  // MMWheel41 1..4400
    put32(file, 220 + 4 * 0, 12);        // ComboBox1: past its twelve items
    put32(file, 220 + 4 * 5, -1);        // ComboBox6
    put32(file, 220 + 4 * 6, 6);         // ComboBox8: past its six items
    writeAll(path("wild.kvp"), file);

    Rig rig;
    // Both rows start away from item 0, so the values after the load can't be left over from the
    // start. Item 3 of ComboBox8 gives ring source 10, the value that has to survive losing the
    // selection, whereas the ComboBox1 row falls back to 0.
    rig.form().comboBox(1).choose(4);
    rig.form().comboBox(8).choose(3);
    rig.load(path("wild.kvp"));
    const TForm1& f = rig.form();
    EXPECT_EQ(f.MMWheel(19).Value(), 999);
    EXPECT_EQ(f.MMWheel(1).Value(), -3);
    EXPECT_EQ(f.MMWheel(13).Value(), 1);
    EXPECT_EQ(f.MMWheel(29).Value(), 4);
    EXPECT_EQ(f.MMWheel(41).Value(), 1);
    EXPECT_EQ(rig.panel->engine.Osc1Wave.load(), 0);
    EXPECT_EQ(rig.panel->engine.VolSustain.load(), 1);
    EXPECT_EQ(rig.form().comboBox(1).ItemIndex(), -1);
    EXPECT_EQ(rig.form().comboBox(6).ItemIndex(), -1);
    EXPECT_EQ(rig.form().comboBox(8).ItemIndex(), -1);
    EXPECT_EQ(rig.panel->engine.ModSelOsc1FM.load(), 0) << "a row without a selection reads None";
    EXPECT_EQ(rig.panel->engine.RingModSource.load(), 10) << "the ring row keeps its source";
    // Knobs is indexed from 0, so MMWheel19 is entry 18. The clamping happens in the panel only,
    // and the image takes over the clamped 999 at the next save.
    EXPECT_EQ(rig.patch.CurPatch.Knobs[18], 5000) << "the image holds the file as read";

    // Saved again, the panel's own values go out: clamped knobs, -1 for no selection.
    ASSERT_EQ(rig.save(path("again.kvp")), SaveResult::kSaved);
    const PatchRecord again = PatchRecord::decode([&] {
        PatchRecord::Bytes b{};
        const Bytes raw = readAll(path("again.kvp"));
        std::copy(raw.begin(), raw.end(), b.begin());
        return b;
    }());
    EXPECT_EQ(again.Knobs[18], 999);
    EXPECT_EQ(again.Knobs[0], -3);
    EXPECT_EQ(again.Selectors[0], -1);
    EXPECT_EQ(again.Selectors[6], -1);
}

// One Rig runs through all the cases, and each relies on the image left by the one before.
TEST_F(PatchFileTest, ShortLongAndMissingFiles) {
    Rig rig;
    rig.panel->turn(23, 1500);
    rig.panel->turn(24, 700);
    // The panel is captured before the dialog answers, so even a cancelled save changes the image.
    // The short file below needs this: wheel 24's 700 gets into the image here.
    ASSERT_EQ(rig.save(std::nullopt), SaveResult::kCancelled);
    EXPECT_TRUE(fs::is_empty(dir)) << "a cancelled save writes nothing";
    EXPECT_EQ(rig.patch.CurPatch.Knobs[22], 1500) << "but the image holds the panel";

    // A 100-byte file: Version, Reserved and knob slots 1..23; the rest of the image stays.
    Bytes head(100, 0);
    put32(head, 0, 7);
    put32(head, 8, 2);            // MMWheel1
    put32(head, 8 + 4 * 22, 50);  // MMWheel23
    writeAll(path("short.kvp"), head);
    // Turned after the capture, so panel and image disagree on wheel 24. The load covers (100 - 8)
    // / 4 = 23 slots and then applies the whole image, which puts the wheel back from 1999 to 700.
    rig.panel->turn(24, 1999);
    EXPECT_EQ(rig.load(path("short.kvp")), 100u);
    EXPECT_EQ(rig.patch.CurPatch.Version, 7);
    EXPECT_EQ(rig.form().MMWheel(1).Value(), 2);
    EXPECT_EQ(rig.form().MMWheel(23).Value(), 50);
    EXPECT_EQ(rig.form().MMWheel(24).Value(), 700) << "slot 24 lies past the file's end";
    EXPECT_EQ(rig.form().MMWheel(9).Value(), 0) << "the file's zero";
    EXPECT_EQ(rig.form().MMWheel(25).Value(), 16384);

    // A longer file is read to 260 bytes.
    Bytes longer = startUpPatch();
    put32(longer, 8 + 4 * 18, 123);
    // The added bytes are 0xFF, so reading past byte 260 would bring in values unlike the patch's
    // own.
    longer.resize(300, 0xFF);
    writeAll(path("long.kvp"), longer);
    EXPECT_EQ(rig.load(path("long.kvp")), 260u);
    EXPECT_EQ(rig.form().MMWheel(19).Value(), 123);
    EXPECT_EQ(rig.patch.CurPatch.Switches[11], 0);
    // Saving over the 300-byte file has to leave 260 bytes, with nothing of the old tail behind.
    ASSERT_EQ(rig.save(path("long.kvp")), SaveResult::kSaved);
    EXPECT_EQ(readAll(path("long.kvp")).size(), 260u);

    // A file that cannot be opened, an empty one and a folder change nothing and report no load.
    rig.panel->turn(19, 400);
    // The image still holds 123 for wheel 19 from the last save. A failed load that applied the
    // image anyway would turn the wheel from 400 back to 123 and be noticed.
    rig.panel->turn(25, 3);
    const PatchRecord before = rig.patch.CurPatch;
    writeAll(path("empty.kvp"), {});
    for (const std::string& bad : {path("missing.kvp"), path("empty.kvp"), dir}) {
        rig.panel->shown.clear();
        EXPECT_EQ(rig.load(bad), 0u) << bad;
        EXPECT_TRUE(rig.panel->shown.empty()) << bad;
        EXPECT_EQ(rig.form().MMWheel(19).Value(), 400) << bad;
        EXPECT_EQ(rig.form().MMWheel(25).Value(), 3) << bad;
        EXPECT_EQ(rig.patch.CurPatch, before) << bad;
    }

    // Cancelling the load does nothing at all.
    rig.panel->shown.clear();
    // Cancelling gives nullopt, not the 0 of a file that could not be read.
    EXPECT_EQ(rig.load(std::nullopt), std::nullopt);
    EXPECT_TRUE(rig.panel->shown.empty());
    EXPECT_EQ(rig.form().MMWheel(19).Value(), 400);
}

TEST_F(PatchFileTest, LoadingAPatchIdenticalToThePanelStillRefreshesTheEngine) {
    Rig rig;
    rig.panel->turn(11, 2222);
    rig.form().comboBox(2).choose(6);
    ASSERT_EQ(rig.save(path("same.kvp")), SaveResult::kSaved);
    // Changes the engine behind the panel's back. The wheels already stand where the file puts
    // them, so these two values return only if the load recomputes the engine without waiting for
    // a knob to change.
    rig.panel->engine.VolAttackRate = 0.0f;
    rig.panel->engine.ModSelOsc1PWM = 0;
    rig.panel->shown.clear();

    rig.load(path("same.kvp"));
    // No knob changed, so only DisplayInit's messages and the load line are shown.
    EXPECT_EQ(rig.panel->shown.size(), 43u + 1u);
    EXPECT_EQ(rig.panel->shown[rig.panel->shown.size() - 2], "GLIDE TIME : 0 MS");
    // The comparison is exact, so the expected rate is worked out in extended and rounded to
    // float32 once, at the end.
    EXPECT_EQ(rig.panel->engine.VolAttackRate.load(),
              static_cast<float32>(32768.0L / (static_cast<extended>(envelopeStageTime(2222)) * 44.1L)));
    EXPECT_EQ(rig.panel->engine.ModSelOsc1PWM.load(), 6);
}

TEST_F(PatchFileTest, AnUnwritableFileIsLeftAsItWas) {
    Rig rig;
    // A save doesn't create missing folders.
    EXPECT_EQ(rig.save(path("no/such/folder/x.kvp")), SaveResult::kFailed);
    EXPECT_FALSE(fs::exists(path("no")));

    const std::string ro = path("ro");
    fs::create_directory(ro);
    const Bytes old = {'o', 'l', 'd'};
    // The old file has to be written before the folder loses its write permission, which on POSIX
    // systems stops entries from being created, renamed or deleted in it.
    writeAll(ro + "/old.kvp", old);
    ::chmod(ro.c_str(), 0555);
    // Set before the child is forked, which inherits it; what the child does to the Rig never
    // reaches this process. The group is dropped before the user, since an ordinary user may no
    // longer change it. Exit code 2 means the drop failed, 1 that the save was not refused.
    rig.dialog.next = ro + "/old.kvp";
    // Root writes into read-only folders; drop to an ordinary user in a child to see the refusal.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(2);
            std::_Exit(rig.patch.SavePatch() == SaveResult::kFailed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(readAll(ro + "/old.kvp"), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(ro), fs::directory_iterator()), 1) << "no temporary left";
}

// Compares two engines, one set by turning the controls and one by loading the patch saved from
// it: first the parameters, then the rendered samples.
TEST_F(PatchFileTest, AfterALoadTheEngineSoundsLikeAPanelTurnedByHand) {
    const std::pair<int, int32_t> knobs[] = {
        {29, 2},    {30, 3},    {1, -1},    {2, 5},     {3, 7},      {5, -3},    {6, -20},
        {7, 9000},  {8, 20000}, {9, 20000}, {10, 8000}, {11, 800},   {12, 1500}, {13, 20000},
        {14, 1200}, {15, 600},  {16, 1800}, {17, 9000}, {18, 1400},  {19, 600},  {20, 700},
        {21, 40},   {22, 64},   {23, 1500}, {24, 900},  {25, 30000}, {26, 3000}, {27, 9000},
        {28, 5000}, {31, 2000}, {32, 0},    {33, 1},    {34, 4},     {35, 200},  {36, 80},
        {37, 100},  {38, 60},   {39, 50},   {40, 100},  {41, 300},   {42, 200},
    };
    // There is no ComboBox7, so the numbers go from 6 to 8.
    const std::pair<int, int> selectors[] = {{1, 1}, {2, 3}, {3, 9}, {4, 5}, {5, 7}, {6, 2}, {8, 4}};

    Rig byHand;
    for (auto [n, v] : knobs) byHand.panel->turn(n, v);
    byHand.form().LEDButton2.click();
    byHand.form().LEDButton17.click();
    for (auto [c, i] : selectors) byHand.form().comboBox(c).choose(i);
    ASSERT_EQ(byHand.save(path("sound.kvp")), SaveResult::kSaved);

    Rig loaded;
    // Puts this panel into a different state first, so the load has to overwrite settings and not
    // merely fill in defaults. LEDButton23, for one, is switched on here and has to go off again.
    loaded.panel->turn(19, 10);
    loaded.panel->turn(13, 5);
    loaded.form().LEDButton23.click();
    loaded.form().comboBox(8).choose(1);
    loaded.form().comboBox(5).choose(11);
    loaded.load(path("sound.kvp"));

    Engine& a = byHand.panel->engine;
    Engine& b = loaded.panel->engine;
    for (int n = 1; n <= kWheelCount; ++n) EXPECT_EQ(a.panel.wheel(n), b.panel.wheel(n)) << n;
    EXPECT_EQ(a.panel.LEDButton23.load(), b.panel.LEDButton23.load());
    // Pointers to members let one loop compare the same field in both engines. Exact equality is
    // right even for the floats, as both sides derive them from the same knob positions.
    const Relaxed<float32> Engine::*floats[] = {
        &Engine::Osc1OctaveMul, &Engine::Osc2OctaveMul,  &Engine::Osc1SemitoneMul, &Engine::Osc2SemitoneMul,
        &Engine::Osc1DetuneHz,  &Engine::Osc2DetuneHz,   &Engine::LFO1Rate,        &Engine::LFO2Rate,
        &Engine::VolAttackRate, &Engine::VolDecayRate,   &Engine::VolReleaseRate,  &Engine::FiltAttackRate,
        &Engine::FiltDecayRate, &Engine::FiltReleaseRate};
    for (auto f : floats) EXPECT_EQ((a.*f).load(), (b.*f).load());
    const Relaxed<int32_t> Engine::*ints[] = {
        &Engine::Osc1Wave,     &Engine::Osc2Wave,     &Engine::LFO1Wave,      &Engine::LFO2Wave,
        &Engine::ModSelOsc1FM, &Engine::ModSelOsc2FM, &Engine::ModSelOsc1PWM, &Engine::ModSelOsc2PWM,
        &Engine::ModSelMixer,  &Engine::ModSelCutoff, &Engine::RingModSource, &Engine::FilterType,
        &Engine::GlideTime,    &Engine::VolSustain,   &Engine::FiltSustain};
    for (auto i : ints) EXPECT_EQ((a.*i).load(), (b.*i).load());

    // And the sound, sample for sample: a note that sounds, glides and is released.
    auto perform = [](Engine& e) {
        // The gate slider is not set by the patch, so it is set here, alike for both engines.
        e.panel.GateSlider1 = kGateMax;
        // The renders below take 1 + 3 + 2 + 2 = 8 blocks of 441 samples, which is the buffer's
        // size; a change to one of them needs the other offsets and this size adjusted.
        std::vector<int16_t> out(441 * 8);
        e.render(out.data(), 441);
        e.PlayNote(220.0L, 330.0L);
        e.render(out.data() + 441, 441 * 3);
        e.PlayNote(440.0L, 660.0L);
        e.render(out.data() + 441 * 4, 441 * 2);
        e.ReleaseNote();
        e.render(out.data() + 441 * 6, 441 * 2);
        return out;
    };
    // Rendering moves an engine's state on, so each engine performs once, from its first sample. A
    // second pass on either would start from a different state.
    const std::vector<int16_t> expected = perform(a);
    const std::vector<int16_t> got = perform(b);
    // Two silent outputs would also be equal, so the note has to be audible for the comparison to
    // mean something.
    EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [](int16_t s) { return s > 1000; }))
        << "a sounding note";
    EXPECT_EQ(got, expected);
}
