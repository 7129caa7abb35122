// Scala scale and keyboard-mapping text of any content: the input up to its first NUL byte is
// a scale, the rest a mapping. What reads is tuned over every key, which must give a silent key
// or a frequency from 0 to 20000 Hz, and labelled; what does not read leaves the tuning alone.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "midi/NoteTable.h"
#include "midi/Tuning.h"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const size_t nul = all.find('\0');
    const std::string_view scl = all.substr(0, nul);
    const std::string_view kbm = nul == std::string_view::npos ? std::string_view{} : all.substr(nul + 1);

    Tuning t;
    t.kind = TuningKind::Scala;
    if (!readScalaScale(scl, t.scale).empty()) {
        if (!t.scale.ratios.empty()) std::abort();
        return 0;
    }
    if (t.scale.ratios.empty() || t.scale.ratios.size() > ScalaLimits::kMaxDegrees) std::abort();
    KeyboardMapping m;
    if (!kbm.empty() && readKeyboardMapping(kbm, m).empty()) {
        if (m.map.size() != static_cast<size_t>(m.size) || m.first > m.last) std::abort();
        t.mapping = m;
    }
    const TunedKeys keys = tuneKeys(t);
    NoteTable table;
    table.retune(keys);
    for (int k = 0; k < TunedKeys::kKeys; ++k) {
        const double hz = keys.hz[static_cast<size_t>(k)];
        if (hz != TunedKeys::kSilent && !(hz >= 0 && hz <= 20000)) std::abort();
        const NoteFreqs f = table.Note2Freq(k + NoteTable::kFirst, 5.0f, -5.0f);
        if (!(f.Osc1NoteFreq >= 5.0L && f.Osc1NoteFreq <= 20005.0L)) std::abort();
        if (keyLabel(t, k).empty()) std::abort();
    }
    return 0;
}
