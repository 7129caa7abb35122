/*
 * Builds the main window's sections, controls and menu from layout tables and keeps them showing
 * the state of the panel model. Views are bound to model objects and registered with views_; a
 * user's action reaches the model through a view or a menu command, then userActed() syncs the
 * views and calls OnUserAction. A timer repeats the sync, without that call, for changes made
 * elsewhere. Key events are intercepted at the native window, ahead of the focused control, so
 * that they can play notes or report a key release.
 */
#include "ui/FrontPanel.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>
#include <QWindow>

#include "controls/ControlTable.h"
#include "controls/PanelLayout.h"
#include "engine/Knobs.h"
#include "ui/FrontPanelLayout.h"
#include "ui/KeyboardWindow.h"
#include "ui/kit/Caption.h"
#include "ui/kit/KitStyle.h"

namespace korvane::ui {

using kit::Caption;

// The order matters: the sections and the status line need client as their parent, the size must
// be settled before the window is centred, and the menu must exist for the first syncAll() to set
// Undo and Redo. form and commands are held by reference and must outlive the window, whose timer
// keeps using them.
FrontPanel::FrontPanel(TForm1& form, MainCommands& commands, QWidget* parent)
    : QMainWindow(parent,
                  Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                      Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      form_(form),
      commands_(commands) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromStdString(form.Caption));

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(kPanelClientWidth, kPanelClientHeight);
    // A child QWidget leaves its background to its parent unless told to fill it; without this the
    // Window colour set below would not be painted.
    client->setAutoFillBackground(true);
    QPalette pal = client->palette();
    pal.setColor(QPalette::Window, kit::toQColor(kSilver));
    client->setPalette(pal);
    // The panel itself holds the keyboard focus until a control is clicked or tabbed to, and
    // takes it back on a click on its background, so that keys turn a knob only while it shows
    // its focus ring.
    client->setFocusPolicy(Qt::ClickFocus);
    setCentralWidget(client);
    // Focus asked for before the window is shown is remembered by Qt and takes effect when the
    // window becomes active.
    client->setFocus();

    buildSections(client);
    status_ = views_.adopt(new kit::StatusLine(form.StatusBar1, client, kPanelClientWidth, kStatusBarHeight),
                    QStringLiteral("StatusBar1"));
    status_->move(0, kPanelClientHeight - kStatusBarHeight);
    buildMenu();

    // A fixed single border: the client area and the menu, and nothing to resize.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // Settles the size as client plus menu bar now, so that width() and height() are right for the
    // centring below.
    adjustSize();
    // With no screen the window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // On an area 1920 wide starting at 0 the centre is x = 959, so a window 800 wide gets its
        // left edge at 559.
        move(area.center() - QPoint(width() / 2, height() / 2));
    }

    dspTimer1_.setInterval(TForm1::kDspTimerIntervalMs);
    // The tick calls syncAll() and not userActed(), so the passing of time is not reported as a
    // user's action.
    QObject::connect(&dspTimer1_, &QTimer::timeout, this, [this] {
        commands_.dspTimer1Timer();
        // Other windows and the sequencer's tick change what this one shows.
        syncAll();
    });
    dspTimer1_.start();
    // The first tick is run by hand, so that the panel is up to date at once instead of after a
    // whole interval.
    commands_.dspTimer1Timer();
    syncAll();
}

FrontPanel::~FrontPanel() {
    // keyPreview_ tells whether showEvent() installed the filter; the native window is checked as
    // well because it may not exist.
    if (keyPreview_ && windowHandle()) windowHandle()->removeEventFilter(this);
}

void FrontPanel::buildSections(QWidget* client) {
    for (const PanelSection& s : kPanelSections) {
        auto* panel = new kit::ScrewPanel(QString::fromLatin1(s.title), client);
        panel->setGeometry(s.left, s.top, s.width, s.height);
        // A panel's index here is its place in kPanelSections, and sectionIndex() must agree with
        // it. The vector has to be complete before the controls below are built, since they take
        // their parents from it.
        sections_.push_back(panel);
    }
    kit::ScrewPanel* global = sections_[sectionIndex(Section::Global)];
    global->setObjectName(QStringLiteral("ScrewPanel10"));
    // The press and the release go straight to the commands without userActed(), so OnUserAction
    // is not called for them and the views follow at the next timer tick.
    global->OnMouseDown = [this](Qt::MouseButton) { commands_.ScrewPanel10MouseDown(); };
    global->OnMouseUp = [this](Qt::MouseButton) { commands_.ScrewPanel10MouseUp(); };

    // A caption bound to a model label: it is adopted by views_, so later changes of the label are
    // shown. A label without a name gives the view an empty object name.
    const auto caption = [this](Label& model, QWidget* parent, int centreX, int top, int width = kCaptionWidth) {
        const QString name = model.Name.empty() ? QString() : QString::fromStdString(model.Name);
        auto* c = views_.adopt(new Caption(model, parent, width, kCaptionHeight), name);
        // Places are given by their centre: a caption 70 wide centred on 100 starts at 65.
        c->move(centreX - width / 2, top);
        return c;
    };
    // A caption with fixed text. It has no model behind it, so it is not adopted and syncAll()
    // leaves it alone.
    const auto text = [this](const char* t, QWidget* parent, int centreX, int top, int width = kCaptionWidth) {
        auto* c = new Caption(QString::fromLatin1(t), parent, width, kCaptionHeight);
        c->move(centreX - width / 2, top);
        return c;
    };

    for (Knob k : kKnobsInPanelOrder) {
        const PanelPlace& at = knobRow(k).place;
        const int n = number(k);
        QWidget* parent = sections_[sectionIndex(at.section)];
        caption(form_.captionOf(n), parent, at.centreX, captionTop(at));
        // The object name is the key that knob() searches for, so wheel 19 must be named
        // MMWheel19.
        auto* knob = views_.adopt(new kit::Knob(form_.MMWheel(n), parent), QStringLiteral("MMWheel%1").arg(n));
        knob->move(at.centreX - kit::Knob::kSize / 2, captionTop(at) + kCaptionHeight);
        describe(*knob, n);
    }

    const auto ledSwitch = [this](LedSwitch& model, const char* name, const SwitchPlace& at) {
        auto* b = views_.adopt(new kit::LedSwitchButton(model, sections_[sectionIndex(at.section)]),
                        QString::fromLatin1(name));
        b->move(at.centreX - kit::LedSwitchButton::kWidth / 2, at.top);
        return b;
    };
    ledSwitch(form_.LEDButton17, "LEDButton17", kRetrigger1);
    text(kRetriggerCaption, sections_[sectionIndex(kRetrigger1.section)], kRetrigger1.centreX, kRow3);
    ledSwitch(form_.LEDButton23, "LEDButton23", kRetrigger2);
    text(kRetriggerCaption, sections_[sectionIndex(kRetrigger2.section)], kRetrigger2.centreX, kRow3);

    // Global: the sequencer's two switches under their heading, the sync switch between its
    // two captions, the display below.
    ledSwitch(form_.LEDButton3, "LEDButton3", kShowSwitch);
    ledSwitch(form_.LEDButton4, "LEDButton4", kPlaySwitch);
    const int below = kSwitchRowTop + kit::LedSwitchButton::kHeight;
    // The heading is centred over the pair: switches centred on 40 and 80 would give 60, and the
    // 70 wide caption would start at 25.
    text(kSequencerCaptions[0], global, (kShowSwitch.centreX + kPlaySwitch.centreX) / 2, kRow1, 70);
    text(kSequencerCaptions[1], global, kShowSwitch.centreX, below, 32);
    text(kSequencerCaptions[2], global, kPlaySwitch.centreX, below, 32);
    ledSwitch(form_.LEDButton2, "LEDButton2", kSyncSwitch);
    text(kSyncCaptions[0], global, kSyncSwitch.centreX, kRow1, 40);
    text(kSyncCaptions[1], global, kSyncSwitch.centreX, below, 40);
    display_ = views_.adopt(new kit::LedDisplay(form_.MMLEDLABEL1, global), QStringLiteral("MMLEDLABEL1"));
    display_->move(kDisplayLeft, kDisplayTop);

    // The modulation matrix.
    QWidget* matrix = sections_[sectionIndex(Section::Matrix)];
    text(kMatrixHeadings[0], matrix, kSelectorLeft + kSelectorWidth / 2, kMatrixHeadingTop, kSelectorWidth);
    text(kMatrixHeadings[1], matrix, kAmountLeft + kit::Knob::kSize / 2, kMatrixHeadingTop, 44);
    text(kMatrixHeadings[2], matrix, kDestinationLeft + kDestinationWidth / 2, kMatrixHeadingTop,
         kDestinationWidth);
    int row = 0;
    for (const SelectorRow& r : kSelectorRows) {
        // The row counter advances after use, so the first selector sits at kMatrixFirstRow, the
        // second one pitch lower, the third two.
        const int top = kMatrixFirstRow + row++ * kMatrixRowPitch;
        auto* sel = views_.adopt(new kit::Selector(form_.comboBox(r.combo), matrix), QStringLiteral("ComboBox%1").arg(r.combo));
        sel->setGeometry(kSelectorLeft, top + 3, kSelectorWidth, kSelectorHeight);
        Caption* dest = nullptr;
        // An amount wheel of 0 marks a row without an amount knob; its destination is then fixed
        // text from the table instead of the wheel's own caption.
        if (r.amountWheel != 0) {
            auto* knob = views_.adopt(new kit::Knob(form_.MMWheel(r.amountWheel), matrix),
                               QStringLiteral("MMWheel%1").arg(r.amountWheel));
            knob->move(kAmountLeft, top);
            describe(*knob, r.amountWheel);
            dest = caption(form_.captionOf(r.amountWheel), matrix, 0, 0, kDestinationWidth);
        } else {
            dest = text(r.destination, matrix, 0, 0, kDestinationWidth);
        }
        // Both helpers centred the caption on x = 0, which puts half of it outside the section;
        // the alignment and the move here give it its real place, left-aligned in the destination
        // column.
        dest->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        dest->move(kDestinationLeft, top + 6);
    }
}

void FrontPanel::buildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // Makes a menu item whose command runs first and userActed() after it, so that the views and
    // OnUserAction see the command's result. The name is what menuItem() looks up.
    const auto item = [this](QMenu* menu, const char* name, const char* caption, void (MainCommands::*fn)()) {
        QAction* a = menu->addAction(QString::fromLatin1(caption));
        a->setObjectName(QString::fromLatin1(name));
        QObject::connect(a, &QAction::triggered, this, [this, fn] {
            (commands_.*fn)();
            userActed();
        });
        return a;
    };
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File1"));
    QMenu* load = file->addMenu(QStringLiteral("&Load "));
    load->setObjectName(QStringLiteral("Loadpatch1"));
    item(load, "Patchkvp1", "&Patch (*.kvp)", &MainCommands::Patchkvp1Click);
    item(load, "Sequencekvs1", "&Sequence (*.kvs)", &MainCommands::Sequencekvs1Click);
    item(load, "Bothkvb1", "&Both (*.kvb)", &MainCommands::Bothkvb1Click);
    QMenu* save = file->addMenu(QStringLiteral("&Save "));
    save->setObjectName(QStringLiteral("Savepatch1"));
    item(save, "Patchkvp2", "&Patch (*.kvp)", &MainCommands::Patchkvp2Click);
    item(save, "Sequencekvs2", "&Sequence (*.kvs)", &MainCommands::Sequencekvs2Click);
    item(save, "Bothkvb2", "&Both (*.kvb)", &MainCommands::Bothkvb2Click);
    item(file, "Recordtowav1", "&Record to wav", &MainCommands::Recordtowav1Click);
    item(file, "Exit1", "E&xit", &MainCommands::Exit1Click);
    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("Edit1"));
    // In every window of the program (the sequencer's too), and never a knob's keys.
    for (auto [name, caption, fn, key] :
         {std::tuple{"Undo1", "&Undo", &MainCommands::Undo1Click, QKeySequence(Qt::CTRL | Qt::Key_Z)},
          std::tuple{"Redo1", "&Redo", &MainCommands::Redo1Click, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}}) {
        // Going through item() makes the shortcut take the same path as a click on the menu,
        // userActed() included.
        QAction* a = item(edit, name, caption, fn);
        a->setShortcut(key);
        a->setShortcutContext(Qt::ApplicationShortcut);
    }
    QMenu* setup = bar->addMenu(QStringLiteral("&Setup"));
    setup->setObjectName(QStringLiteral("Setup1"));
    item(setup, "Options1", "&Options", &MainCommands::Options1Click);
    item(setup, "Keyboard1", "&Keyboard", &MainCommands::Keyboard1Click);
    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    item(help, "Help2", "&Help", &MainCommands::Help2Click);
    item(help, "About1", "&About", &MainCommands::About1Click);
}

void FrontPanel::describe(kit::Knob& knob, int wheel) {
    // The value as the display line gives it; the line itself keeps its own messages.
    knob.Caption = QString::fromStdString(form_.captionOf(wheel).Caption);
    // The value is worked out on each call from the model's current state, so nothing has to
    // refresh it when the wheel moves.
    knob.ValueText = [this, wheel] {
        return QString::fromStdString(knobMessage(wheel, form_.MMWheel(wheel).Value(), form_.engine));
    };
}

// Searches the whole widget tree by name and gives null when no knob carries that wheel's number.
kit::Knob* FrontPanel::knob(int wheel) const {
    return findChild<kit::Knob*>(QStringLiteral("MMWheel%1").arg(wheel));
}

// Null for an unknown name or before buildMenu() has run, so callers check the result.
QAction* FrontPanel::menuItem(const char* name) const { return findChild<QAction*>(QString::fromLatin1(name)); }

// The views are synced before the hook runs, so OnUserAction finds this window already showing the
// result of the action. The hook is optional.
void FrontPanel::userActed() {
    syncAll();
    if (OnUserAction) OnUserAction();
}

// Runs on every timer tick as well as after actions, so it has to stay cheap and must not itself
// count as a user's action.
void FrontPanel::syncAll() {
    views_.syncAll();
    if (QAction* undo = menuItem("Undo1")) undo->setEnabled(commands_.history().canUndo());
    if (QAction* redo = menuItem("Redo1")) redo->setEnabled(commands_.history().canRedo());
    // The title is set only when it differs, which spares the window system an update on each
    // tick.
    if (const QString title = QString::fromStdString(commands_.title()); title != windowTitle()) setWindowTitle(title);
}

void FrontPanel::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Key preview: the window sees every key released while any of its controls has the focus.
    if (!keyPreview_ && windowHandle()) {
        // The native window exists only once the widget has been created for showing, hence here
        // and not in the constructor. keyPreview_ keeps a later show from installing the filter
        // again.
        windowHandle()->installEventFilter(this);
        keyPreview_ = true;
    }
    // Called for each show event, so also when a window hidden by the close box is shown again.
    commands_.FormShow();
}

bool FrontPanel::eventFilter(QObject* watched, QEvent* event) {
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    // Other objects' events and anything but keys take the default path.
    if (watched != windowHandle() || !key) return QMainWindow::eventFilter(watched, event);
    // The computer keyboard plays while the panel holds the focus: a knob or a list that has
    // it takes its keys. A note key's release is its note-off, not the release of the voice.
    const auto* k = static_cast<QKeyEvent*>(event);
    // May be null when no widget has the focus; both casts then give null, and the keys are free
    // to play.
    QWidget* focus = QApplication::focusWidget();
    const bool controlHasFocus = dynamic_cast<kit::Knob*>(focus) != nullptr || qobject_cast<QComboBox*>(focus);
    // A key that was played stops here: it reaches no widget or shortcut, and its release does not
    // go on to Button1KeyUp().
    if (computerKeys_ != nullptr && !controlHasFocus && playComputerKey(*computerKeys_, *k)) return true;
    // A held key can send repeated releases marked as auto-repeat; only the real one counts. The
    // event still goes on to the focused control.
    if (event->type() == QEvent::KeyRelease && !k->isAutoRepeat()) commands_.Button1KeyUp();
    return QMainWindow::eventFilter(watched, event);
}

// Also called while the constructor runs, for instance when the title is set; computerKeys_ is
// still null then.
void FrontPanel::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Keys let go in another window are never seen here: what the panel held comes up.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && computerKeys_ != nullptr)
        computerKeys_->releaseAll();
}

// Ends in one of three ways: hidden, kept open, or really closed. Only the last reaches
// FormClose().
void FrontPanel::closeEvent(QCloseEvent* event) {
    // Tested before the question about unsaved changes, because hiding the window loses nothing.
    if (OnCloseHides && OnCloseHides()) {
        event->ignore();
        hide();
        return;
    }
    // Unsaved changes are asked about first; Cancel keeps the program open.
    if (!commands_.mayClose()) {
        event->ignore();
        // Shows at once whatever the question left changed, rather than at the next timer tick.
        syncAll();
        return;
    }
    event->accept();
    commands_.FormClose();
}

}  // namespace korvane::ui
