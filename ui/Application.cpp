#include "ui/Application.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QMessageBox>
#include <QSocketNotifier>
#include <exception>

namespace korvane::ui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv), ShowException(showMessage) {
    setApplicationName(QStringLiteral("Korvane"));
    // No display name: the platform would append it to every window's title, which already says
    // what it is ("Korvane V3.0 - ACIDLINE.KVP").
}

namespace {
// The signal handler may only write a byte; the notifier reads it on the window thread.
int signalPipe[2] = {-1, -1};
void onTerminationSignal(int) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &c, 1);
}
}  // namespace

void Application::quitOnTerminationSignals() {
    // A second call finds the pair in place and does nothing. The pair has to exist before the
    // handlers are installed, because the handler writes to it; if it cannot be made, the signals
    // keep their previous action.
    if (signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    QObject::connect(notifier, &QSocketNotifier::activated, this, [] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &c, 1);
        QCoreApplication::quit();
    });
    struct sigaction sa = {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);
}

void Application::showMessage(const std::string& message) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Korvane"), QString::fromStdString(message), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.exec();
}

bool Application::notify(QObject* receiver, QEvent* event) {
    // An exception must not cross Qt's event loop; the handler that threw has done nothing more.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        if (ShowException) ShowException(e.what());
    } catch (...) {
        if (ShowException) ShowException("Unknown error");
    }
    // Reached only after an exception; the event then counts as not handled.
    return false;
}

}  // namespace korvane::ui
