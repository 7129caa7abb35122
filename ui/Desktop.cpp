/*
 * Puts the program together on the desktop: the splash starts it, a hook of the splash creates the
 * instrument, the commands and the windows over them, and shutdown takes them down again. Control
 * passes through hooks that lead from the forms and commands to the Qt windows, while changes by
 * the user, by MIDI or by a session end in syncWindows, which brings the windows in line with the
 * instrument. Later parts hold references or pointers to earlier ones, so the order of creation
 * matters, and shutdown releases them roughly in reverse.
 */
#include "ui/Desktop.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <ctime>
#include <filesystem>
#include <QSocketNotifier>
#include <QTimer>

#include "app/NsmClient.h"
#include "files/StartFolders.h"
#include "ui/Application.h"
#include "ui/EditSteps.h"
#include "ui/FrontPanel.h"
#include "ui/KeyboardWindow.h"
#include "ui/HelpWindow.h"
#include "ui/LearnMenu.h"
#include "ui/PresetsMenu.h"
#include "ui/QtFileDialog.h"
#include "ui/QtMessageBox.h"
#include "ui/RecordingDialog.h"
#include "ui/SequencerWindow.h"
#include "ui/SetupDialog.h"
#include "ui/Splash.h"

namespace korvane::ui {

// Stores the factories, sets the hooks and makes the splash; the instrument and the panel do not
// exist until Form6 calls CreateForms. Hooks that use panel_ or instrument_ unchecked must
// therefore not run before that.
Desktop::Desktop(Instrument::MeteredOutputFactory makeOutput, EnvironmentFactory makeEnvironment)
    : makeOutput_(std::move(makeOutput)), makeEnvironment_(std::move(makeEnvironment)) {
    ShowError = Application::showMessage;
    // The parent is looked up at each call: before the panel exists it is null, and the box is
    // then a window of its own.
    Tell = [this](const std::string& message) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Korvane"), QString::fromStdString(message),
                        QMessageBox::Ok, panel_.get());
        box.setObjectName(QStringLiteral("MessageBox"));
        box.exec();
    };
    AskToSave = [this](const std::string& question) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Korvane"), QString::fromStdString(question),
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, panel_.get());
        box.setObjectName(QStringLiteral("SaveChangesBox"));
        box.setDefaultButton(QMessageBox::Save);
        box.setEscapeButton(QMessageBox::Cancel);
        switch (box.exec()) {
            case QMessageBox::Save: return MainCommands::SaveAnswer::Save;
            case QMessageBox::Discard: return MainCommands::SaveAnswer::Discard;
            // Escape and the close box also arrive here, as the escape button is Cancel, so
            // dismissing the question does not discard changes.
            default: return MainCommands::SaveAnswer::Cancel;
        }
    };
    ShowSetupDialog = [this] {
        // The dialog exists from createWindows until shutdown; outside that time the command does
        // nothing.
        if (setup_) setup_->open();
    };
    ShowRecordingDialog = [this] {
        if (recording_) recording_->open();
    };

    splash_ = std::make_unique<Splash>(Form6);
    Form6.OnChange = [this] { splash_->sync(); };
    // Handles waiting events and returns, so other handlers can run in the middle of Form6's own
    // work.
    Form6.ProcessMessages = [] { QCoreApplication::processEvents(); };
    Form6.CreateForms = [this] { createForms(); };
    Form6.ShowForm1 = [this] {
        panel_->show();
        panel_->raise();
        panel_->activateWindow();
    };
    Form6.OnClose = [this] {
        // quit() has no effect while no event loop is running, so the close is also recorded here.
        ended_ = true;
        QCoreApplication::quit();
    };
}

Desktop::~Desktop() { shutdown(); }

// Shows the splash form; the rest follows from the hooks set in the constructor.
void Desktop::start() { Form6.Show(); }

// Builds from the inside out: instrument, commands on its forms, panel on the commands, windows
// over the panel. Places, session and MIDI come last because they use the finished windows.
void Desktop::createForms() {
    // No parent yet, as the instrument needs the dialog before the panel exists; it gets the panel
    // as parent below.
    fileDialog_ = std::make_unique<QtFileDialog>(nullptr);
    messages_ = std::make_unique<QtMessageBox>([this](const std::string& m) { Tell(m); });
    // Form1 (with its creation handler), the setup dialog's part, Form3 and Form5, in order.
    instrument_ = std::make_unique<Instrument>(makeOutput_, *fileDialog_,
                                               makeEnvironment_ ? makeEnvironment_() : Instrument::Environment{},
                                               messages_.get());
    commands_ = std::make_unique<MainCommands>(instrument_->Form1, instrument_->Form3, instrument_->Form5,
                                               *instrument_->output);
    MainCommands& c = *commands_;
    c.CloseForm6 = [this] { Form6.Close(); };
    c.HideForm6 = [this] { Form6.Hide(); };
    c.AboutForm6 = [this] { Form6.showAsAbout(); };
    // Calls the member at the time of use rather than copying it, so a replacement set later takes
    // effect.
    c.ShowForm2 = [this] { ShowSetupDialog(); };
    c.ShowForm4 = [this] { ShowRecordingDialog(); };
    c.ShowKeyboard = [this] {
        // The first time below the panel, then where the user left it.
        if (!keyboardShown_) keyboard_->move(panel_->frameGeometry().bottomLeft() + QPoint(0, 8));
        keyboardShown_ = true;
        keyboard_->show();
        keyboard_->raise();
        keyboard_->activateWindow();
    };
    c.ShowHelp = [this](const std::string& path) { showHelp(path); };
    c.Tell = [this](const std::string& message) { Tell(message); };
    c.TellAfterTimer = [this](const std::string& message) {
        // Shown from the event loop, after the current handler has returned. With the panel as
        // context, the message is dropped if the panel is destroyed first.
        QTimer::singleShot(0, panel_.get(), [this, message] { Tell(message); });
    };
    c.RecordingStatus = [this] { return instrument_->Form4.recordingStatus(); };
    c.AskToSave = [this](const std::string& question) { return AskToSave(question); };
    c.MidiStatus = [this] { return instrument_->Form2.MidiNotice; };
    c.CanTell = [this] { return panel_ != nullptr && panel_->isVisible(); };
    panel_ = std::make_unique<FrontPanel>(instrument_->Form1, c);
    fileDialog_->setParent(panel_.get());
    // Both belong to the panel and go with it.
    new LearnMenu(*panel_, instrument_->learn);
    new PresetsMenu(*panel_, c);
    createWindows();
    // Made after the windows, whose OnChange may run earlier; that is why the sequencer's hook
    // tests edits_.
    edits_ = std::make_unique<EditSteps>([this] {
        commands_->commitEdit();
        panel_->syncAll();
    });
    panel_->OnUserAction = [this] {
        syncWindows();
        edits_->actionDone();
    };
    // A take is proposed in the user's music folder, never over an earlier one.
    instrument_->Form4.Edit1 = recordingStartPath(musicFolder(), std::time(nullptr));
    restorePlaces();
    joinSession();

    // MIDI messages reach the setup dialog's handler on this thread as soon as they wait.
    midiNotifier_ = std::make_unique<QSocketNotifier>(instrument_->midiPort->inbox().notifyFd(), QSocketNotifier::Read);
    QObject::connect(midiNotifier_.get(), &QSocketNotifier::activated, panel_.get(), [this] {
        instrument_->Form2.MidiInput1MidiInput();
        syncWindows();
    });

    // What went wrong while the windows were created is shown once they are up.
    if (!instrument_->startupErrors.empty())
        QTimer::singleShot(0, panel_.get(), [this] {
            for (const std::string& e : instrument_->startupErrors) ShowError(e);
        });
}

void Desktop::createWindows() {
    // Form3, Form2 and Form4 over the front panel, hidden until asked for.
    sequencer_ = std::make_unique<SequencerWindow>(instrument_->Form3, panel_.get());
    sequencer_->OnChange = [this] {
        syncWindows();
        if (edits_) edits_->actionDone();
    };
    // Form3 decides whether the window is visible and the widget follows. sequencerShown_ stays
    // true after hiding, so that keepPlaces still records the place.
    instrument_->Form3.OnVisibleChange = [this](bool visible) {
        if (visible) {
            sequencerShown_ = true;
            sequencer_->show();
            sequencer_->raise();
        } else {
            sequencer_->hide();
        }
    };
    setup_ = std::make_unique<SetupDialog>(instrument_->Form2, panel_.get());
    setup_->ShowError = [this](const std::string& e) { ShowError(e); };
    setup_->OnChange = [this] { syncWindows(); };
    recording_ = std::make_unique<RecordingDialog>(instrument_->Form4, panel_.get());
    recording_->OnChange = [this] { syncWindows(); };
    keyboard_ = std::make_unique<KeyboardWindow>(instrument_->keyboardStrip, instrument_->computerKeys, panel_.get());
    panel_->setComputerKeyboard(&instrument_->computerKeys);
}

// The null checks allow calls while the windows are only partly created or already partly
// released.
void Desktop::syncWindows() {
    if (panel_) panel_->syncAll();
    if (sequencer_) sequencer_->syncAll();
    if (setup_) setup_->syncAll();
    if (recording_) recording_->syncAll();
}

namespace {
// A place is taken only where a screen still shows the window's corner and caption.
void moveTo(QWidget& window, const DesktopMemory::Place& place) {
    if (!place.known) return;
    const QPoint at(place.left, place.top);
    // Tests a point 16 pixels inside the corner. On a single screen 1920 wide, a left edge of 1910
    // tests 1926 and is refused, while -10 tests 6 and is taken.
    if (QGuiApplication::screenAt(at + QPoint(16, 16)) == nullptr) return;
    if (place.width > 0 && place.height > 0) window.resize(place.width, place.height);
    window.move(at);
}

// Without sized, width and height keep their defaults; moveTo resizes only when both are above
// zero.
DesktopMemory::Place placeOf(const QWidget& window, bool sized) {
    DesktopMemory::Place p;
    p.known = true;
    p.left = window.x();
    p.top = window.y();
    if (sized) {
        p.width = window.width();
        p.height = window.height();
    }
    return p;
}
}  // namespace

// memory_ stays in use after this: keepPlaces overwrites just the parts that changed and writes
// the whole back.
void Desktop::restorePlaces() {
    memory_ = DesktopMemory::read(instrument_->settings.read());
    moveTo(*panel_, memory_.panel);
    moveTo(*sequencer_, memory_.sequencer);
}

void Desktop::keepPlaces() {
    // The program can end while only the splash exists; then there is nothing to record.
    if (!instrument_ || !panel_) return;
    // Only what the user has seen: a window never shown this time keeps the place it had.
    if (panel_->testAttribute(Qt::WA_WState_ExplicitShowHide)) memory_.panel = placeOf(*panel_, false);
    if (sequencerShown_) memory_.sequencer = placeOf(*sequencer_, true);
    if (const std::string& folder = instrument_->Form5.dialogs.lastFolder(); !folder.empty())
        memory_.lastFolder = folder;
    try {
        instrument_->settings.update([this](IniFile& ini) { memory_.write(ini); });
    } catch (const std::runtime_error&) {
        // Where the windows were is not worth a message on the way out.
    }
}

// Does nothing when the environment names no session. Otherwise the hooks are set before announce,
// so that the server's requests find them in place.
void Desktop::joinSession() {
    nsm_ = NsmClient::fromEnvironment();
    if (!nsm_) return;
    NsmClient& nsm = *nsm_;
    // The session's file: the state file (sound and sequence) at the place the server names.
    nsm.Open = [this](const std::string& prefix, const std::string&, std::string& message) {
        std::error_code ec;
        // For a prefix "/s/song" this makes "/s", and the state file is "/s/song.kvb". An error
        // here is not looked at; openSession reports whether the file could be used.
        std::filesystem::create_directories(std::filesystem::path(prefix).parent_path(), ec);
        const bool ok = commands_->openSession(prefix + ".kvb", message);
        syncWindows();
        return ok;
    };
    nsm.Save = [this](std::string& message) {
        const bool ok = commands_->saveSession(nsm_->pathPrefix() + ".kvb", message);
        syncWindows();
        return ok;
    };
    nsm.ShowGui = [this](bool show) {
        if (show) {
            Form6.ShowForm1();
        } else {
            panel_->hide();
            if (sequencer_) sequencer_->hide();
        }
        nsm_->guiShown(show);
    };
    // Closing the panel hides it: the session manager, not the close box, ends the program.
    panel_->OnCloseHides = [this] {
        if (sequencer_) sequencer_->hide();
        nsm_->guiShown(false);
        return true;
    };
    nsmNotifier_ = std::make_unique<QSocketNotifier>(nsm.socketFd(), QSocketNotifier::Read);
    QObject::connect(nsmNotifier_.get(), &QSocketNotifier::activated, panel_.get(), [this] { nsm_->poll(); });
    nsmTimer_ = std::make_unique<QTimer>();
    nsmTimer_->setInterval(TForm1::kDspTimerIntervalMs);
    // The changed state is polled by the timer, so edits need not report to the session
    // themselves.
    QObject::connect(nsmTimer_.get(), &QTimer::timeout, panel_.get(),
                     [this] { nsm_->setDirty(commands_->document().changed()); });
    nsmTimer_->start();
    nsm.announce("Korvane", "korvane");
    // A session starts its programs unattended: the panel comes up without waiting for "OK".
    QTimer::singleShot(0, panel_.get(), [this] {
        if (splash_->okButton().isEnabled()) splash_->okButton().click();
        nsm_->guiShown(true);
    });
}

void Desktop::showHelp(const std::string& path) {
    if (!help_) help_ = std::make_unique<HelpWindow>();
    help_->showContents(QString::fromStdString(path));
}

// Safe to call twice, as the destructor calls it again. The places are read first, while the
// windows still exist.
void Desktop::shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    splash_->timer1().stop();
    keepPlaces();
    if (commands_) commands_->FormDestroy();
    help_.reset();
    edits_.reset();
    // The notifiers go before the instrument and the session client, whose descriptors they watch.
    midiNotifier_.reset();
    nsmTimer_.reset();
    nsmNotifier_.reset();
    nsm_.reset();
    // Form3 outlives the sequencer window here, so its hook must not reach the released window.
    if (instrument_) instrument_->Form3.OnVisibleChange = nullptr;
    if (panel_) panel_->setComputerKeyboard(nullptr);
    // These windows were created over the panel and are owned here, so they go before it: a Qt
    // parent deletes the children it still has, and they would be deleted twice.
    keyboard_.reset();
    recording_.reset();
    setup_.reset();
    sequencer_.reset();
    panel_.reset();
    // The commands refer to the instrument's forms, and the instrument was given the file dialog,
    // hence this order.
    commands_.reset();
    instrument_.reset();
    fileDialog_.reset();
    splash_->hide();
}

}  // namespace korvane::ui
