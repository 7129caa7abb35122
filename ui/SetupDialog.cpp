/*
 * Builds the setup dialog in code at fixed pixel positions and joins its widgets to the headless
 * form behind it. The constructor makes everything once; controls bound to the model are adopted
 * into views_, which gives them a shared follow-up after a user action and lets syncAll() refresh
 * them together. Save and Close pass through run(), which calls the form's handler and then hides
 * the window if the form is no longer visible. In open() the form is shown first and the window
 * follows, and becoming the active window tells the form and refreshes the views again.
 */
#include "ui/SetupDialog.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <exception>

#include "forms/StartupWindow.h"
#include "ui/kit/KitStyle.h"

namespace korvane::ui {

namespace {
constexpr int kWidth = 330, kHeight = 596;

// The parent owns the label, and the position is relative to that parent. At the default width a
// label at 10 reaches to 150, under controls that start at 120, so the label has to be made before
// its control: later siblings lie on top and get the clicks.
QLabel* text(const char* t, QWidget* parent, int left, int top, int width = 140) {
    auto* l = new QLabel(QString::fromLatin1(t), parent);
    // Set on each label because children otherwise inherit the bold font of their group box; the
    // lists set theirs for the same reason.
    l->setFont(kit::textFont(11));
    l->setGeometry(left, top, width, 20);
    return l;
}
}  // namespace

SetupDialog::SetupDialog(TForm2& form, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                          Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      form_(form) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QString::fromLatin1(TForm2::kCaption));
    setModal(false);
    setFixedSize(kWidth, kHeight);
    // The list boxes in the dialog's own colours, not the panel's.
    for (ComboBox* c : {&form_.ComboBox1, &form_.AudioSystemBox, &form_.ModeBox, &form_.Playing.ChannelBox,
                        &form_.Playing.TuningBox}) {
        // Written to the models before build(), so the views are made over models that already
        // hold these colours.
        c->Color = 0xFFFFFF;
        c->FontColor = kBlack;
    }
    build();
    // Without a primary screen the position is left to the window system. The available area
    // leaves out space such as a taskbar.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(kWidth / 2, kHeight / 2));
}

// The vertical places depend on each other: the groups end at 142, 310 and 550, and the next group
// or the button row starts 8 pixels below each. A taller group means moving everything under it
// and raising kHeight.
void SetupDialog::build() {
    auto* heading = new QLabel(QStringLiteral("%1 %2").arg(QString::fromLatin1(TForm6::kProductName),
                                                           QString::fromLatin1(TForm6::kVersion)),
                               this);
    heading->setObjectName(QStringLiteral("Label1"));
    heading->setFont(kit::textFont(16, true));
    heading->setAlignment(Qt::AlignCenter);
    heading->setGeometry(0, 8, kWidth, 24);

    auto* audio = new QGroupBox(QStringLiteral("AUDIO"), this);
    audio->setObjectName(QStringLiteral("GroupBox1"));
    audio->setFont(kit::textFont(11, true));
    audio->setGeometry(10, 40, kWidth - 20, 102);
    text("Number of buffers", audio, 10, 20);
    auto* buffers =
        views_.adopt(new kit::SpinBox(form_.SpinEdit2, audio, 70, 20), QStringLiteral("SpinEdit2"));
    buffers->move(170, 20);
    text("Sound system", audio, 10, 46);
    auto* system =
        views_.adopt(new kit::Selector(form_.AudioSystemBox, audio), QStringLiteral("AudioSystemBox"));
    system->setFont(kit::textFont(11));
    system->setGeometry(170, 46, 120, 22);
    text("Mode", audio, 10, 72);
    auto* mode = views_.adopt(new kit::Selector(form_.ModeBox, audio), QStringLiteral("ModeBox"));
    mode->setFont(kit::textFont(11));
    mode->setGeometry(170, 72, 130, 22);

    auto* midi = new QGroupBox(QStringLiteral("MIDI"), this);
    midi->setObjectName(QStringLiteral("GroupBox2"));
    midi->setFont(kit::textFont(11, true));
    midi->setGeometry(10, 150, kWidth - 20, 160);
    text("Midi Input device", midi, 10, 20);
    auto* device = views_.adopt(new kit::Selector(form_.ComboBox1, midi), QStringLiteral("ComboBox1"));
    device->setFont(kit::textFont(11));
    device->setGeometry(120, 20, 180, 22);
    text("Last midi message", midi, 10, 48);
    auto* last = views_.adopt(new kit::EditField(form_.Edit1(), midi), QStringLiteral("Edit1"));
    last->setGeometry(120, 48, 180, 22);
    text("Sequencer mode", midi, 10, 78);
    auto* sequencerMode = views_.adopt(new kit::RadioButtons(form_.RadioButton, QStringLiteral("Internal"),
                                                    QStringLiteral("External (MIDI)"), midi),
                              QStringLiteral("RadioButtons"));
    // adopt() names only the widget that holds the pair, so each button gets its own name for
    // view() to find.
    sequencerMode->button(0).setObjectName(QStringLiteral("RadioButton1"));
    sequencerMode->button(1).setObjectName(QStringLiteral("RadioButton2"));
    sequencerMode->setGeometry(120, 76, 180, 44);
    auto* disable =
        views_.adopt(new kit::TickBox(form_.CheckBox1, QStringLiteral("Disable midi input"), midi),
                     QStringLiteral("CheckBox1"));
    disable->setGeometry(10, 128, 200, 22);

    buildPlaying();

    // The view keeps a reference to save_, which is why the button models are members of the
    // dialog and not locals here.
    auto* save =
        views_.adopt(new kit::SpeedButtonView(
                         save_, [this] { run([this] { form_.MMSpeedButton1Click(); }); }, this, 90, 26),
                     QStringLiteral("MMSpeedButton1"));
    // The size was given at construction, so only the place is set. Save covers 65 to 155 and
    // Close 175 to 265, 10 pixels either side of the centre at 165.
    save->move(kWidth / 2 - 100, kHeight - 38);
    auto* close =
        views_.adopt(new kit::SpeedButtonView(
                         close_, [this] { run([this] { form_.MMSpeedButton44Click(); }); }, this, 90, 26),
                     QStringLiteral("MMSpeedButton44"));
    close->move(kWidth / 2 + 10, kHeight - 38);
}

// Rows step by 26 pixels from 20 to 202; the last ends at 224, inside the group's height of 232.
void SetupDialog::buildPlaying() {
    PlayingSetup& p = form_.Playing;
    auto* playing = new QGroupBox(QStringLiteral("PLAYING"), this);
    playing->setObjectName(QStringLiteral("GroupBox3"));
    playing->setFont(kit::textFont(11, true));
    playing->setGeometry(10, 318, kWidth - 20, 232);
    text("Midi channel", playing, 10, 20);
    auto* channel = views_.adopt(new kit::Selector(p.ChannelBox, playing), QStringLiteral("ChannelBox"));
    channel->setFont(kit::textFont(11));
    channel->setGeometry(170, 20, 70, 22);
    const struct {
        const char* caption;
        NumberField* field;
        const char* name;
        int top;
    } numbers[] = {{"Bend range (semitones)", &p.BendRangeField, "BendRangeField", 46},
                   {"Velocity to volume (%)", &p.VelocityVolumeField, "VelocityVolumeField", 72},
                   {"Velocity to filter (%)", &p.VelocityFilterField, "VelocityFilterField", 98}};
    for (const auto& n : numbers) {
        // From 10, a width of 160 ends exactly where the spin box starts, at 170.
        text(n.caption, playing, 10, n.top, 160);
        views_.adopt(new kit::SpinBox(*n.field, playing, 70, 20), QString::fromLatin1(n.name))
            ->move(170, n.top);
    }
    text("Tuning", playing, 10, 124);
    auto* tuning = views_.adopt(new kit::Selector(p.TuningBox, playing), QStringLiteral("TuningBox"));
    tuning->setFont(kit::textFont(11));
    tuning->setGeometry(120, 124, 180, 22);
    text("A4 (Hz)", playing, 10, 150);
    views_.adopt(new kit::EditField(p.A4Text, playing), QStringLiteral("A4Text"))
        ->setGeometry(120, 150, 70, 22);
    // A file name typed, or chosen with "...".
    const struct {
        const char* caption;
        std::string* model;
        const char* name;
        const char* filter;
        int top;
    } files[] = {{"Scala scale", &p.ScaleText, "ScaleText", "Scala scales (*.scl);;All files (*)", 176},
                 {"Keyboard map", &p.KeyboardText, "KeyboardText",
                  "Scala keyboard mappings (*.kbm);;All files (*)", 202}};
    for (const auto& f : files) {
        text(f.caption, playing, 10, f.top);
        views_.adopt(new kit::EditField(*f.model, playing), QString::fromLatin1(f.name))
            ->setGeometry(120, f.top, 150, 22);
        auto* browse = new QPushButton(QStringLiteral("..."), playing);
        browse->setObjectName(QString::fromLatin1(f.name) + QStringLiteral("Browse"));
        browse->setFont(kit::textFont(11));
        browse->setGeometry(274, f.top, 26, 22);
        // The click comes long after this loop and its table are gone, so the lambda copies the
        // pointer and the filter. The pointer leads to a string in the form, which must outlive
        // the dialog.
        std::string* model = f.model;
        const QString filter = QString::fromLatin1(f.filter);
        connect(browse, &QPushButton::clicked, this, [this, model, filter] {
            const QString chosen =
                QFileDialog::getOpenFileName(this, QString(), QString::fromStdString(*model), filter);
            // An empty name means the user cancelled, and the model keeps its old file name.
            if (chosen.isEmpty()) return;
            *model = chosen.toStdString();
            // Assigning the string tells no widget, so the field shows the chosen name only after
            // this.
            syncAll();
        });
    }
}

void SetupDialog::run(const std::function<void()>& handler) {
    // An error skips the rest of the action; the dialog stays open to try again.
    try {
        handler();
    } catch (const std::exception& e) {
        if (ShowError) ShowError(e.what());
    }
    // Checked after a failure too: the window follows the form's Visible flag, whatever the
    // handler got done.
    if (!form_.Visible) hide();
}

// The form's Show comes before syncAll() so that the views pick up whatever it changed before the
// window appears. Raising and activating also bring forward a dialog that is already open.
void SetupDialog::open() {
    form_.Show();
    syncAll();
    show();
    raise();
    activateWindow();
}

void SetupDialog::syncAll() { views_.syncAll(); }

void SetupDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Qt sends this event on losing activation as well, so the second test keeps only the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        form_.FormActivate();
        syncAll();
    }
}

void SetupDialog::closeEvent(QCloseEvent* event) {
    // The close box runs the same handler as the Close button, so the form learns of it; accepting
    // the event then lets Qt hide the window.
    form_.MMSpeedButton44Click();
    event->accept();
}

}  // namespace korvane::ui
