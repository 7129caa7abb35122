// The factory patches as the host's presets: choosing one plays as loading the patch file does.
#include <gtest/gtest.h>

#include <lv2/presets/presets.h>

#include <filesystem>

#include "tests/plugin/PluginRig.h"

using namespace korvane::test;

// Two checks together tie the presets to the patch files: each preset must name an existing file
// and give the same samples as it, and the final count catches a file that no preset names.
TEST(PluginPresetsTest, EveryFactoryPatchIsAPresetThatPlaysAsThePatchFile) {
    LilvWorld* w = Lv2World::get().world();
    LilvNode* presetClass = lilv_new_uri(w, LV2_PRESETS__Preset);
    LilvNodes* presets = lilv_plugin_get_related(Lv2World::get().plugin(), presetClass);
    ASSERT_NE(presets, nullptr);
    int seen = 0;
    LILV_FOREACH (nodes, it, presets) {
        const LilvNode* preset = lilv_nodes_get(presets, it);
        // urn:korvane:lv2:instrument:preset:<folder>:<name> is data/presets/<folder>/<name>.kvp
        const std::string uri = lilv_node_as_uri(preset);
        // The 8 skips the length of ":preset:", so a URI ending in ":preset:bass:deep" leaves
        // "bass:deep", split at its first colon into folder and name.
        const std::string rest = uri.substr(uri.find(":preset:") + 8);
        const std::string file = std::string(KORVANE_SOURCE_DIR) + "/data/presets/" + rest.substr(0, rest.find(':')) +
                                 "/" + rest.substr(rest.find(':') + 1) + ".kvp";
        SCOPED_TRACE(uri);
        ASSERT_TRUE(std::filesystem::exists(file));
        // The preset's own data must be in the world before a state can be built from it.
        lilv_world_load_resource(w, preset);
        Lv2Instance in;
        LilvState* state = lilv_state_new_from_world(w, &in.uris().mapFeature, preset);
        ASSERT_NE(state, nullptr);
        in.restoreState(state);
        lilv_state_free(state);
        // Set after the restore, so that no port value in the preset can override the conditions
        // of the comparison.
        in.control("follow_host") = 0;
        in.control("tuning") = 1;
        in.control("seq_play") = 1;
        const auto out = asSamples(runPlugin(in, 44100, releasedStart(), fixedBlocks(512)));
        EXPECT_EQ(firstDifference(out, widened(renderReference("--patch " + file, eventsText(releasedStart()), 44100))),
                  -1);
        ++seen;
    }
    lilv_nodes_free(presets);
    lilv_node_free(presetClass);
    size_t files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::string(KORVANE_SOURCE_DIR) + "/data/presets"))
        files += e.path().extension() == ".kvp";
    // Preset URIs are distinct and each has matched a file, so equal counts leave no file over.
    EXPECT_EQ(static_cast<size_t>(seen), files);
}
