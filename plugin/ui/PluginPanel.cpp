/*
 * Builds the plugin's window over a set of models, one for each control port, and keeps them in
 * step with the plugin. A user's change goes from a view to its model, whose handler calls
 * userChanged to show a message and write the port. A value from the host enters by setPort, which
 * sets the same model with fromHost_ raised so that it is not written back. Several views may
 * share one model, and syncAll brings them up to date. File choices and step edits leave through
 * hooks, and what the plugin then reports comes back by setFile and setPhrase.
 */
#include "plugin/ui/PluginPanel.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "controls/ControlTable.h"
#include "controls/PanelLayout.h"
#include "engine/Knobs.h"
#include "files/RecordFile.h"
#include "plugin/ControlPorts.h"
#include "ui/FrontPanelLayout.h"
#include "ui/kit/Buttons.h"
#include "ui/kit/Caption.h"
#include "ui/kit/KitStyle.h"
#include "ui/kit/Knob.h"
#include "ui/kit/LedDisplay.h"
#include "ui/kit/LedSpin.h"
#include "ui/kit/LedSwitch.h"
#include "ui/kit/ScrewPanel.h"
#include "ui/kit/Selector.h"

namespace korvane::plugin_ui {

namespace {

// The strip's right side stacks two sections of 56 each, so this height and the numbers in
// buildStrip change together.
constexpr int kStripHeight = 112;
constexpr int kStripTop = kPanelClientHeight - kStatusBarHeight;  // the panel's own area, without its status bar

// Indexed by kind, in the order of the file properties. All five are needed, since setFile can
// report a keyboard mapping though it has no button of its own.
const char* const kFileCaptions[] = {"LOAD PATCH : ", "LOAD SEQ : ", "LOAD STATE : ", "LOAD SCALE : ",
                                     "LOAD KEYBOARD MAP : "};
const char* const kFileTitles[] = {"Patch", "Sequence", "State", "Scale", "Keyboard map"};
// The load buttons' captions, short enough for their faces.
const char* const kLoadCaptions[] = {"Patch", "Seq", "State", "Scale"};

}  // namespace

PluginPanel::PluginPanel(Hooks hooks, QWidget* parent)
    : QWidget(parent), hooks_(std::move(hooks)), views_([this] { syncAll(); }) {
    setObjectName(QStringLiteral("KorvanePluginPanel"));
    setFixedSize(kPanelClientWidth, kStripTop + kStripHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kit::toQColor(kSilver));
    setPalette(pal);
    setFocusPolicy(Qt::ClickFocus);

    const auto& cps = controlPorts();
    // Sized once, before the loop: the handlers below capture references to the elements, and
    // growing the vector later would leave them dangling.
    ports_.resize(cps.size());
    for (size_t i = 0; i < cps.size(); ++i) {
        const ControlPort& c = cps[i];
        PortModel& m = ports_[i];
        // ports_[i], controlPorts()[i] and port kFirstControlPort + i are the same control. The
        // rest of the class relies on this to go from one to another by subtraction.
        m.index = kFirstControlPort + static_cast<uint32_t>(i);
        // Each port gets exactly one of three models: a switch if toggled, a list if it has
        // labels, a range otherwise. A knob gets a range even when it has labels, because its view
        // needs one.
        if (c.toggled) {
            m.toggle = std::make_unique<LedSwitch>(c.kind == ControlPort::kPlay ? kLime : kFuchsia, c.start != 0);
            // The click handler sees the state before the toggle.
            m.toggle->OnClick = [this, &m] { userChanged(m, m.toggle->StateOn() ? 0 : 1); };
        } else if (!c.labels.empty() && c.kind != ControlPort::kKnob) {
            m.choice = std::make_unique<ComboBox>();
            for (const char* l : c.labels) m.choice->Items.emplace_back(l);
            // A list counts its items from 0 while the port counts from min: with min 1, position
            // 3 is item 2. The handler below adds min again.
            m.choice->setItemIndex(c.start - c.min);
            m.choice->OnChange = [this, &m, min = c.min] { userChanged(m, m.choice->ItemIndex() + min); };
        } else {
            // The tempo's range must be a SpinEdit, because buildStrip casts it to one for its
            // view.
            m.range = c.kind == ControlPort::kTempo ? std::make_unique<SpinEdit>(c.min, c.max, c.start)
                                                    : std::make_unique<RangeControl>(c.min, c.max, c.start);
            m.range->OnChange = [this, &m] { userChanged(m, m.range->Value()); };
        }
        // The knobs' start positions are all stored by the end of this loop, before applyPanel()
        // below is called.
        if (c.kind == ControlPort::kKnob) positions_.MMWheel[c.number].store(c.start);
        // Built: from now on a change runs its handler.
        if (m.range) m.range->Loaded();
        if (m.toggle) m.toggle->Loaded();
        if (m.choice) m.choice->Loaded();
    }
    engine_.applyPanel();
    // The views take references to the models, so this can only run once the loop above has made
    // them.
    buildPanel(this);
    // Made after the panel's sections and before the strip. Qt stacks later siblings higher, so
    // the page covers the front panel when shown while the strip, with the button that closes it,
    // stays on top. The panel owns it as its parent.
    stepPage_ = new StepPage(
        [this](StepPage::Edit what, int step, int32_t value) {
            if (hooks_.editSequence) hooks_.editSequence(what, step, value);
        },
        this);
    stepPage_->move(0, 0);
    stepPage_->hide();
    // As with the port switches, the handler sees the state before the click: off now means the
    // page is about to be shown.
    stepsShown_.OnClick = [this] { stepPage_->setVisible(!stepsShown_.StateOn()); };
    stepsShown_.Loaded();
    buildStrip(this);
    syncAll();
}

PluginPanel::~PluginPanel() = default;

// Finds a port's model by its symbol. A symbol that is not in the table gives the first port, so
// the spelling here and in controlPorts() must agree.
PluginPanel::PortModel& PluginPanel::model(const char* symbol) {
    const auto& cps = controlPorts();
    for (size_t i = 0; i < cps.size(); ++i)
        if (std::strcmp(cps[i].symbol, symbol) == 0) return ports_[i];
    return ports_.front();
}

// Lays out the front panel from the shared tables: sections first, then the knobs, the switches,
// the display and the matrix rows. Each view is given to views_ under a name, for most of them the
// port's symbol.
void PluginPanel::buildPanel(QWidget* client) {
    std::vector<kit::ScrewPanel*> sections;
    for (const PanelSection& s : kPanelSections) {
        auto* panel = new kit::ScrewPanel(QString::fromLatin1(s.title), client);
        panel->setGeometry(s.left, s.top, s.width, s.height);
        // Looked up later by sectionIndex(), so kPanelSections must list the sections in that
        // order.
        sections.push_back(panel);
    }
    // Places a caption by its centre: with centreX 100 and width 40 it starts at 80.
    const auto text = [](const QString& t, QWidget* parent, int centreX, int top, int width = ui::kCaptionWidth) {
        auto* c = new kit::Caption(t, parent, width, ui::kCaptionHeight);
        c->move(centreX - width / 2, top);
        return c;
    };
    const auto& cps = controlPorts();
    // Finds a knob's model by its wheel number, which is not its place in the port list.
    auto knobPort = [&](int wheel) -> PortModel& {
        for (size_t i = 0; i < cps.size(); ++i)
            if (cps[i].kind == ControlPort::kKnob && cps[i].number == wheel) return ports_[i];
        return ports_.front();
    };
    for (Knob k : kKnobsInPanelOrder) {
        const PanelPlace& at = knobRow(k).place;
        QWidget* parent = sections[sectionIndex(at.section)];
        text(QString::fromLatin1(knobRow(k).caption), parent, at.centreX, ui::captionTop(at));
        PortModel& m = knobPort(number(k));
        // Taking kFirstControlPort off the model's index gives its row in cps, and so its symbol.
        // The view works on the model's own range, so turning it runs the handler set in the
        // constructor.
        auto* knob = views_.adopt(new kit::Knob(*m.range, parent), QString::fromLatin1(cps[m.index - kFirstControlPort].symbol));
        knob->move(at.centreX - kit::Knob::kSize / 2, ui::captionTop(at) + ui::kCaptionHeight);
    }
    const auto ledSwitch = [&](const char* symbol, const ui::SwitchPlace& at) {
        auto* b = views_.adopt(new kit::LedSwitchButton(*model(symbol).toggle, sections[sectionIndex(at.section)]),
                               QString::fromLatin1(symbol));
        b->move(at.centreX - kit::LedSwitchButton::kWidth / 2, at.top);
    };
    ledSwitch(switchRow(SoundSwitch::Lfo1Retrigger).symbol, ui::kRetrigger1);
    text(QString::fromLatin1(kRetriggerCaption), sections[sectionIndex(ui::kRetrigger1.section)],
         ui::kRetrigger1.centreX, ui::kRow3);
    ledSwitch(switchRow(SoundSwitch::Lfo2Retrigger).symbol, ui::kRetrigger2);
    text(QString::fromLatin1(kRetriggerCaption), sections[sectionIndex(ui::kRetrigger2.section)],
         ui::kRetrigger2.centreX, ui::kRow3);
    // Global: Play (the plugin has no sequencer window to show), sync, the display.
    QWidget* global = sections[sectionIndex(Section::Global)];
    const int below = ui::kSwitchRowTop + kit::LedSwitchButton::kHeight;
    // The strip has a second view of this same switch, so both show one state and either can
    // change it.
    ledSwitch("seq_play", ui::kPlaySwitch);
    text(QString::fromLatin1(kSequencerCaptions[0]), global, ui::kPlaySwitch.centreX, ui::kRow1, 70);
    text(QString::fromLatin1(kSequencerCaptions[2]), global, ui::kPlaySwitch.centreX, below, 32);
    ledSwitch(switchRow(SoundSwitch::OscSync).symbol, ui::kSyncSwitch);
    text(QString::fromLatin1(kSyncCaptions[0]), global, ui::kSyncSwitch.centreX, ui::kRow1, 40);
    text(QString::fromLatin1(kSyncCaptions[1]), global, ui::kSyncSwitch.centreX, below, 40);
    auto* display = views_.adopt(new kit::LedDisplay(display_, global), QStringLiteral("display"));
    display->move(ui::kDisplayLeft, ui::kDisplayTop);

    QWidget* matrix = sections[sectionIndex(Section::Matrix)];
    text(QString::fromLatin1(kMatrixHeadings[0]), matrix, ui::kSelectorLeft + ui::kSelectorWidth / 2,
         ui::kMatrixHeadingTop, ui::kSelectorWidth);
    text(QString::fromLatin1(kMatrixHeadings[1]), matrix, ui::kAmountLeft + kit::Knob::kSize / 2, ui::kMatrixHeadingTop,
         44);
    text(QString::fromLatin1(kMatrixHeadings[2]), matrix, ui::kDestinationLeft + ui::kDestinationWidth / 2,
         ui::kMatrixHeadingTop, ui::kDestinationWidth);
    int row = 0;
    for (const SelectorRow& r : kSelectorRows) {
        // row counts up as it is used, so the first line sits at kMatrixFirstRow and each later
        // one a pitch lower.
        const int top = ui::kMatrixFirstRow + row++ * ui::kMatrixRowPitch;
        // Looks for the selector port with this row's number. There is no fallback as in knobPort,
        // so each entry of kSelectorRows needs its port in the table.
        size_t i = 0;
        while (i < cps.size() && !(cps[i].kind == ControlPort::kSelector && cps[i].number == r.combo)) ++i;
        auto* sel = views_.adopt(new kit::Selector(*ports_[i].choice, matrix), QString::fromLatin1(cps[i].symbol));
        sel->setGeometry(ui::kSelectorLeft, top + 3, ui::kSelectorWidth, ui::kSelectorHeight);
        const char* destination = r.destination;
        // An amountWheel of 0 means the row has no amount knob and names its destination itself.
        // Otherwise the knob is added and its caption from kKnobRows becomes the destination's
        // text.
        if (r.amountWheel != 0) {
            PortModel& m = knobPort(r.amountWheel);
            auto* knob = views_.adopt(new kit::Knob(*m.range, matrix), QString::fromLatin1(cps[m.index - kFirstControlPort].symbol));
            knob->move(ui::kAmountLeft, top);
            destination = kKnobRows[r.amountWheel].caption;
        }
        auto* dest = new kit::Caption(QString::fromLatin1(destination), matrix, ui::kDestinationWidth, ui::kCaptionHeight);
        dest->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        dest->move(ui::kDestinationLeft, top + 6);
    }
}

// Lays out the strip below the front panel. It uses the same models as buildPanel, so it too needs
// the constructor's loop to have run.
void PluginPanel::buildStrip(QWidget* client) {
    // Three sections: the sequencer with its steps, how MIDI plays, the files loaded.
    auto* seq = new kit::ScrewPanel(QStringLiteral("Sequencer"), client);
    seq->setGeometry(0, kStripTop, 226, kStripHeight);
    auto* playing = new kit::ScrewPanel(QStringLiteral("Playing"), client);
    playing->setGeometry(226, kStripTop, 292, 56);
    auto* files = new kit::ScrewPanel(QStringLiteral("Files"), client);
    files->setGeometry(226, kStripTop + 56, 292, kStripHeight - 56);

    const auto caption = [](const QString& t, QWidget* parent, int left, int top, int width) {
        auto* c = new kit::Caption(t, parent, width, ui::kCaptionHeight);
        c->move(left, top);
        return c;
    };
    const auto& cps = controlPorts();
    const auto nameOf = [&](const char* symbol) { return QString::fromLatin1(cps[model(symbol).index - kFirstControlPort].name); };

    // Sequencer: Play mirrors the Global section's, the tempo, mode, following, the steps.
    caption(QStringLiteral("Play"), seq, 6, 17, 32);
    // Named apart from the Global section's view, which already has the name seq_play.
    views_.adopt(new kit::LedSwitchButton(*model("seq_play").toggle, seq), QStringLiteral("seq_play_strip"))->move(10, 31);
    caption(QStringLiteral("Tempo"), seq, 42, 17, 40);
    // The cast holds because the constructor makes a SpinEdit for the port of kind kTempo;
    // seq_tempo has to stay of that kind.
    views_.adopt(new kit::LedSpin(static_cast<SpinEdit&>(*model("seq_tempo").range), 3, seq), QStringLiteral("seq_tempo"))
        ->move(44, 31);
    caption(QStringLiteral("Mode"), seq, 96, 17, 70);
    views_.adopt(new kit::Selector(*model("seq_mode").choice, seq), QStringLiteral("seq_mode"))
        ->setGeometry(96, 31, 70, ui::kSelectorHeight);
    caption(QStringLiteral("Follow host"), seq, 166, 17, 58);
    views_.adopt(new kit::LedSwitchButton(*model("follow_host").toggle, seq), QStringLiteral("follow_host"))->move(186, 31);
    caption(QStringLiteral("Step"), seq, 6, 62, 40);
    // The step page in the front panel's place, and back.
    caption(QStringLiteral("Edit steps"), seq, 128, 62, 58);
    // This switch is no port: its state lives in the window alone and nothing is written to the
    // host for it.
    views_.adopt(new kit::LedSwitchButton(stepsShown_, seq, 22, 15), QStringLiteral("show_steps"))->move(190, 61);
    // All lamps start dark, and setPort lights the current one. They stand 13 apart: the third, i
    // = 2, is at 36.
    for (size_t i = 0; i < steps_.size(); ++i) {
        steps_[i].Color = kMaroon;
        views_.adopt(new kit::LedLamp(steps_[i], seq), QStringLiteral("step%1").arg(i + 1))
            ->move(10 + static_cast<int>(i) * 13, 80);
    }

    // Playing: the tuning and the channel as lists, the bend range and velocity amounts as knobs.
    caption(nameOf("tuning"), playing, 6, 16, 120);
    views_.adopt(new kit::Selector(*model("tuning").choice, playing), QStringLiteral("tuning"))
        ->setGeometry(6, 29, 120, ui::kSelectorHeight);
    caption(QStringLiteral("Channel"), playing, 129, 16, 48);
    views_.adopt(new kit::Selector(*model("midi_channel").choice, playing), QStringLiteral("midi_channel"))
        ->setGeometry(129, 29, 48, ui::kSelectorHeight);
    // The three knobs stand at 181, 218 and 255, each caption starting 6 to the left of its knob.
    int x = 181;
    for (const auto& [symbol, label] : {std::pair{"bend_range", "Bend"}, std::pair{"velocity_volume", "Vel Vol"},
                                        std::pair{"velocity_filter", "Vel Filt"}}) {
        caption(QString::fromLatin1(label), playing, x - 6, 16, 37);
        views_.adopt(new kit::Knob(*model(symbol).range, playing), QString::fromLatin1(symbol))->move(x, 29);
        x += 37;
    }

    // Files: what the plugin says it loaded, one line each, behind a button that loads another.
    for (int k = 0; k < 4; ++k) {
        // Two columns by two rows: k = 3 gives left 148 and top 32. The keyboard mapping, kind 4,
        // has no cell, as the Scale button loads it too.
        const int left = 6 + (k % 2) * 142, top = 16 + (k / 2) * 16;
        loadButtons_[static_cast<size_t>(k)].Caption = kLoadCaptions[k];
        views_.adopt(new kit::SpeedButtonView(loadButtons_[static_cast<size_t>(k)], [this, k] { chooseFile(k); }, files, 42, 14),
                     QStringLiteral("load%1").arg(k))
            ->move(left, top);
        // The button is 42 wide, so 44 leaves a gap of 2 before the name.
        views_.adopt(new kit::LedText(files_[static_cast<size_t>(k)], 8, files), QStringLiteral("file%1").arg(k))
            ->move(left + 44, top);
    }
}

// The handler of every port model, whether the user or setPort made the change. The message is
// shown in both cases.
void PluginPanel::userChanged(const PortModel& m, int32_t position) {
    showMessage(m, position);
    if (controlPorts()[m.index - kFirstControlPort].kind == ControlPort::kTuning) stepPage_->setTuning(position);
    // Without this test a value set by the host would be written straight back to it.
    if (!fromHost_ && hooks_.writePort) hooks_.writePort(m.index, static_cast<float>(position));
}

// Lets the user pick a file and passes it to the loadFile hook. Nothing on the panel changes here:
// the name appears when the plugin reports the file through setFile.
void PluginPanel::chooseFile(int kind) {
    static const char* const kFilters[] = {"Korvane Patch (*.kvp)", "Korvane Sequence file (*.kvs)",
                                           "Korvane state file (*.kvb)", "Scala files (*.scl *.kbm)"};
    if (kind < 0 || kind > 3) return;
    // The dialog opens in the folder of the last file of this kind. For scales with none loaded
    // yet, the keyboard mapping's folder serves instead, since both go through one button.
    const std::string& last = paths_[static_cast<size_t>(kind == 3 && paths_[3].empty() ? 4 : kind)];
    const QString folder = last.empty() ? QString() : QFileInfo(QString::fromStdString(last)).absolutePath();
    // Qt's own dialog, window-modal: the host's event loop keeps running it through idle.
    auto* dialog = new QFileDialog(this, QStringLiteral("Load ") + QString::fromLatin1(kFileTitles[kind]).toLower(), folder,
                                   QString::fromLatin1(kFilters[kind]) + QStringLiteral(";;All files (*)"));
    dialog->setObjectName(QStringLiteral("loadDialog"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // The dialog deletes itself once closed, so no pointer to it is kept.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Having this as its context, the connection ends with the panel, so the handler cannot run on
    // a destroyed one.
    QObject::connect(dialog, &QFileDialog::fileSelected, this, [this, kind](const QString& file) {
        // A keyboard mapping goes through the scale's button too.
        const int k = kind == 3 && file.endsWith(QStringLiteral(".kbm"), Qt::CaseInsensitive) ? 4 : kind;
        // A file picked as "Just.KBM" under kind 3 goes out as kind 4, while a .scl file stays 3.
        if (hooks_.loadFile) hooks_.loadFile(k, file.toStdString());
    });
    // open() returns at once and the choice comes later by the signal. exec() would hold the
    // host's thread in a loop of its own.
    dialog->open();
}

// Puts a port's new position on the display in words. It writes nothing to the plugin.
void PluginPanel::showMessage(const PortModel& m, int32_t position) {
    const ControlPort& c = controlPorts()[m.index - kFirstControlPort];
    std::string text;
    switch (c.kind) {
        case ControlPort::kKnob:
            // The message the program shows, from a handler of the panel's own voice.
            positions_.MMWheel[c.number].store(position);
            // The order matters: the position is stored, the knob is applied, and only then is the
            // text made from engine_.
            engine_.applyKnob(c.number);
            text = knobMessage(c.number, position, engine_);
            break;
        case ControlPort::kSwitch:
            // A switch row without messages leaves the text empty, and the display then keeps what
            // it showed.
            if (const SwitchRow& row = switchRow(static_cast<SoundSwitch>(c.number)); row.onMessage)
                text = position ? row.onMessage : row.offMessage;
            break;
        // Selectors come here too. Labels count from 0, so with min 1 position 3 takes labels[2];
        // a port without labels shows its number.
        default:
            // The sequencer's and the playing ports: name and value, as the display can show them.
            text = QString::fromLatin1(c.name).toUpper().toStdString() + " : " +
                   (c.labels.empty() ? std::to_string(position)
                                     : QString::fromLatin1(c.labels[static_cast<size_t>(position - c.min)]).toUpper().toStdString());
            break;
    }
    if (!text.empty()) display_.setCaption(text);
}

// Takes a port's value from the host. The step port only lights lamps, having no model; a control
// port sets its model, and the model's handler does the rest.
void PluginPanel::setPort(uint32_t index, float value) {
    if (index == stepPortIndex()) {
        // NaN counts as 0, which lights no lamp. Clamping comes before the cast because casting a
        // float out of int's range is undefined; a fraction is cut, so 2.9 lights step 2.
        const auto lit = std::isnan(value) ? 0 : static_cast<int>(std::clamp(value, 0.0f, 16.0f));
        // Lamp i stands for step i + 1. The others are darkened in the same pass, so at most one
        // is lit.
        for (size_t i = 0; i < steps_.size(); ++i) steps_[i].Color = static_cast<int>(i) + 1 == lit ? kRed : kMaroon;
        stepPage_->lightStep(lit);
        syncAll();
        return;
    }
    // The first test guards the subtraction in the second, which would wrap round for a smaller
    // unsigned index.
    if (index < kFirstControlPort || index - kFirstControlPort >= ports_.size() || std::isnan(value)) return;
    const ControlPort& c = controlPorts()[index - kFirstControlPort];
    const int32_t position = *portPosition(c, value);
    PortModel& m = ports_[index - kFirstControlPort];
    // Raised only around the setters, as the handlers run within them. Left up, it would keep the
    // user's own changes from reaching the plugin.
    fromHost_ = true;
    if (m.range) {
        m.range->setValue(position);  // its handler shows the message; nothing goes back
    } else if (m.toggle) {
        m.toggle->setStateOn(position != 0);
    } else if (m.choice) {
        m.choice->setItemIndex(position - c.min);
    }
    fromHost_ = false;
    // Told here directly as well, so the step page has the tuning even if setting the list ran no
    // handler.
    if (c.kind == ControlPort::kTuning) stepPage_->setTuning(position);
    syncAll();
}

// Shows a file the plugin reports as loaded; a kind outside the table is ignored.
void PluginPanel::setFile(int kind, const std::string& path) {
    if (kind < 0 || kind >= static_cast<int>(files_.size())) return;
    const std::string name = upperFileName(path);
    files_[static_cast<size_t>(kind)] = name;
    // The full path is kept beside the shown name because chooseFile takes its starting folder
    // from it.
    paths_[static_cast<size_t>(kind)] = path;
    display_.setCaption(kFileCaptions[kind] + name);
    syncAll();
}

// Reads a port's position back from whichever model it has, undoing the offsets used when setting
// it. The index must be a control port's: at() throws for others, as a smaller index wraps to a
// huge one.
int32_t PluginPanel::position(uint32_t index) const {
    const PortModel& m = ports_.at(index - kFirstControlPort);
    if (m.range) return m.range->Value();
    if (m.toggle) return m.toggle->StateOn() ? 1 : 0;
    // The item's number plus min, the reverse of setPort: item 2 with min 1 is position 3.
    return m.choice->ItemIndex() + controlPorts()[index - kFirstControlPort].min;
}

// Also the callback given to views_ in the constructor, so changes made through a view refresh the
// others as well.
void PluginPanel::syncAll() { views_.syncAll(); }

}  // namespace korvane::plugin_ui
