// The shared open and save dialogs as Qt file dialogs: the command's title, its filters (matched
// without regard to case), the default extension, the overwrite question, the folder and the
// name the shared dialog proposes.
#pragma once

#include <QStringList>

#include "files/FileDialog.h"

class QWidget;

namespace korvane::ui {

// "Korvane Patch  (*.kvp)|*.kvp|All files (*.*)|*.*" as Qt name filters. Each shows its own
// description; the patterns Qt matches follow in brackets, "*.*" (every file, to the filters'
// authors) as "*".
QStringList qtNameFilters(const std::string& filter);
// The description shown for a Qt name filter made above.
QString shownFilterName(const QString& qtFilter);

class QtFileDialog : public FileDialog {
public:
    explicit QtFileDialog(QWidget* parent) : parent_(parent) {}
    std::optional<std::string> run(const DialogSetup& setup) override;
    // The window the dialogs belong to.
    void setParent(QWidget* parent) { parent_ = parent; }

private:
    QWidget* parent_;
};

}  // namespace korvane::ui
