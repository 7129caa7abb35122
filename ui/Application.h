// The application object: its default error handler shows an error that a component throws
// (the output stream's, the MIDI port's) in a message box, and the application goes on.
#pragma once

#include <QApplication>
#include <functional>
#include <string>

namespace korvane::ui {

class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // SIGINT, SIGTERM and SIGHUP end the application as closing it does (its loop returns and
    // the caller shuts down in order), so a recording in progress is finished, not cut off.
    void quitOnTerminationSignals();

    // Shows the error's text; tests replace it.
    std::function<void(const std::string& message)> ShowException;
    static void showMessage(const std::string& message);
};

}  // namespace korvane::ui
