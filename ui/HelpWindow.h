// Korvane's own help viewer: the manual (HTML, installed as "Korvane.HLP" beside the program)
// in a text browser, opened at its contents.
#pragma once

#include <QTextBrowser>
#include <QWidget>

namespace korvane::ui {

class HelpWindow : public QWidget {
public:
    explicit HelpWindow(QWidget* parent = nullptr);
    // Loads path and shows its contents page.
    void showContents(const QString& path);
    QTextBrowser& browser() { return *browser_; }

private:
    QTextBrowser* browser_;
};

}  // namespace korvane::ui
