// The command line of korvane-render: the fuzzer's bytes split at NUL into arguments. Every
// command line is either refused with a message or gives a length the renderer can write.
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/RenderOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args{"korvane-render"};
    std::string word;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (!word.empty()) args.push_back(word);
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);

    korvane::RenderOptions opt;
    const std::string error = korvane::parseRenderOptions(static_cast<int>(args.size()), argv.data(), opt);
    if (opt.help || !error.empty()) return 0;
    if (opt.repair) return 0;  // --repair takes its file alone
    // Without a length the MIDI file's own gives it.
    const bool lengthOk = opt.samples >= 0 ? opt.samples <= korvane::kMaxRenderSamples : opt.samples == -1 && opt.midi;
    if (!lengthOk || opt.out.empty()) std::abort();
    return 0;
}
