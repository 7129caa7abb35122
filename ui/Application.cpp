#include "ui/Application.h"

#include <QMessageBox>
#include <exception>

namespace korvane::ui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv), ShowException(showMessage) {
    setApplicationName(QStringLiteral("Korvane"));
    setApplicationDisplayName(QStringLiteral("Korvane"));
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
    return false;
}

}  // namespace korvane::ui
