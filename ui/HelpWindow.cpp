#include "ui/HelpWindow.h"

#include <QFile>
#include <QFileInfo>
#include <QVBoxLayout>

namespace korvane::ui {

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Korvane Help"));
    resize(640, 560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    browser_ = new QTextBrowser(this);
    browser_->setOpenExternalLinks(true);
    layout->addWidget(browser_);
}

void HelpWindow::showContents(const QString& path) {
    // The file's name does not say it is HTML, so it is read and given as HTML.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        browser_->setSearchPaths({QFileInfo(path).absolutePath()});
        browser_->setHtml(QString::fromUtf8(file.readAll()));
    }
    browser_->scrollToAnchor(QStringLiteral("contents"));
    browser_->moveCursor(QTextCursor::Start);
    show();
    raise();
    activateWindow();
}

}  // namespace korvane::ui
