// The desktop application started as main() starts it, on the offscreen platform, over an
// offline output stream and settings kept in memory; and a way to answer the modal windows it opens.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "audio/OfflineOutput.h"
#include "audio/WaveOut.h"
#include "midi/TestMidiPort.h"
#include "tests/TestFiles.h"
#include "ui/Desktop.h"
#include "ui/FrontPanel.h"
#include "ui/Splash.h"

// GoogleTest prints Qt strings as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace korvane::testing {

// Runs answer on the next modal window of type W once it is up (while the code that opened it
// waits in its exec()); gives up after a few seconds so a missing window fails the test rather
// than hanging it.
template <class W>
void whenModal(std::function<void(W*)> answer) {
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, answer] {
        W* w = qobject_cast<W*>(QApplication::activeModalWidget());
        if (w == nullptr && ++*tries < 250) return;
        timer->stop();
        timer->deleteLater();
        if (w != nullptr) {
            answer(w);
        } else if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "another modal window came up: " << other->metaObject()->className();
            other->reject();
        }
    });
    timer->start(20);
}

// Tells whether it was closed, and stopped by then, after it has gone with the instrument.
class WatchedOutput : public OfflineOutput {
public:
    WatchedOutput(Engine& e, bool& closedStopped) : OfflineOutput(e), closedStopped_(closedStopped) {}
    void Close() override {
        OfflineOutput::Close();
        closedStopped_ = !running();
    }

private:
    bool& closedStopped_;
};

struct Desktop {
    TempDir dir;
    OutputStream* output = nullptr;  // a WatchedOutput, or the real stream on the null device
    bool closedStopped = false;
    TestMidiPort* midi = nullptr;  // one device, "Keys"
    bool midiFailsToOpen = false;
    std::unique_ptr<ui::Desktop> app;
    std::vector<std::string> told, errors;
    // The settings file the windows are created with (set before started()). MIDI input on: it
    // starts disabled.
    std::string settingsText = "[Midi]\nDisabled=0\n";

    explicit Desktop(bool captureMessages = true, bool midiFails = false, bool nullDevice = false)
        : midiFailsToOpen(midiFails) {
        app = std::make_unique<ui::Desktop>(
            [this, nullDevice](Engine& e, DspMeter& meter) {
                std::unique_ptr<OutputStream> o = nullDevice ? makeOutputStream(e, AudioSystem::Silent, &meter)
                                                             : std::make_unique<WatchedOutput>(e, closedStopped);
                output = o.get();
                return o;
            },
            [this] {
                Instrument::Environment env;
                env.dialogFolder = dir.dir;
                writeText(dir.path("Korvane3.INI"), settingsText);
                env.settingsPath = dir.path("Korvane3.INI");
                auto port = std::make_unique<TestMidiPort>(std::vector<std::string>{"Keys"});
                port->failOpen = midiFailsToOpen;
                midi = port.get();
                env.midiPort = std::move(port);
                return env;
            });
        if (captureMessages) app->Tell = [this](const std::string& m) { told.push_back(m); };
        app->ShowError = [this](const std::string& m) { errors.push_back(m); };
        app->start();
    }

    // Waits for the start-up timer, then presses "OK".
    ui::FrontPanel& started() {
        QPushButton& ok = app->splash().okButton();
        EXPECT_TRUE(QTest::qWaitFor([&] { return ok.isEnabled(); }, 5000));
        QTest::mouseClick(&ok, Qt::LeftButton);
        ui::FrontPanel& panel = *app->frontPanel();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&panel));
        return panel;
    }
    TForm1& form() { return app->instrument()->Form1; }
    Engine& engine() { return app->instrument()->engine; }
};

}  // namespace korvane::testing
