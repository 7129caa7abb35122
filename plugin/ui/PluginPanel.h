// The plugin's window: the front panel drawn with the widget kit, every control a view of a
// model of its own that stands for one of the plugin's ports, and below it a strip with the
// sequencer's and the playing ports, the lit step and the files loaded. A second page in the
// front panel's place shows the current phrase's steps. It knows the plugin only by its ports:
// a user's turn goes out as a port write, a port event moves its control; steps edited and
// files chosen go out as messages, and the plugin's reports show them.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/Controls.h"
#include "controls/LedLabel.h"
#include "engine/Engine.h"
#include "engine/PanelPositions.h"
#include "plugin/ui/StepPage.h"
#include "ui/WindowViews.h"

namespace korvane::plugin_ui {

class PluginPanel : public QWidget {
public:
    struct Hooks {
        // A control port the user moved.
        std::function<void(uint32_t index, float value)> writePort;
        // A step or the phrase edited on the step page.
        std::function<void(StepPage::Edit, int step, int32_t value)> editSequence;
        // A file the user chose to load, of a kind as setFile counts them.
        std::function<void(int kind, const std::string& path)> loadFile;
    };
    explicit PluginPanel(Hooks hooks, QWidget* parent = nullptr);
    ~PluginPanel() override;

    // A control port's value from the host (automation, a preset, another window).
    void setPort(uint32_t index, float value);
    // The file loaded for a file property (0 patch, 1 sequence, 2 state, 3 scale, 4 mapping).
    void setFile(int kind, const std::string& path);
    // The current phrase, as the plugin reports it.
    void setPhrase(const PhraseView& v) { stepPage_->show(v); }
    // The file dialog for a kind of file (3 takes scales and keyboard mappings).
    void chooseFile(int kind);

    // What the display line shows, and a port's position as its control holds it (tests).
    const std::string& displayText() const { return display_.Caption(); }
    int32_t position(uint32_t index) const;

private:
    // One control port: the model its view shows.
    struct PortModel {
        uint32_t index = 0;
        std::unique_ptr<RangeControl> range;  // knobs, the tempo, the playing amounts
        std::unique_ptr<LedSwitch> toggle;
        std::unique_ptr<ComboBox> choice;
    };

    void buildPanel(QWidget* client);
    void buildStrip(QWidget* client);
    PortModel& model(const char* symbol);
    // The user changed the port's control.
    void userChanged(const PortModel& m, int32_t position);
    void showMessage(const PortModel& m, int32_t position);
    void syncAll();

    Hooks hooks_;
    std::vector<PortModel> ports_;  // in control-port order
    bool fromHost_ = false;
    LedLabel display_{"KORVANE V3.0"};
    std::array<Led, 16> steps_{};
    std::array<std::string, 5> files_;
    std::array<std::string, 5> paths_;  // in full, where the file dialogs start
    std::array<SpeedButton, 4> loadButtons_;
    LedSwitch stepsShown_{kLime};
    StepPage* stepPage_ = nullptr;
    // A voice of its own that no one hears: the knobs' messages read what its handlers store.
    PanelPositions positions_;
    Engine engine_{positions_};
    ui::WindowViews views_;
};

}  // namespace korvane::plugin_ui
