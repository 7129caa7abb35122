#include "ui/QtFileDialog.h"

#include <QDir>
#include <QFileDialog>

namespace korvane::ui {

QStringList qtNameFilters(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns) {
            p = p.trimmed();
            if (p == QLatin1String("*.*")) p = QStringLiteral("*");
        }
        out << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

QString shownFilterName(const QString& qtFilter) {
    const qsizetype open = qtFilter.lastIndexOf(QStringLiteral(" ("));
    return open < 0 ? qtFilter : qtFilter.left(open);
}

std::optional<std::string> QtFileDialog::run(const DialogSetup& setup) {
    QFileDialog dialog(parent_, QString::fromStdString(setup.title));
    dialog.setObjectName(setup.save ? QStringLiteral("SaveDialog1") : QStringLiteral("OpenDialog1"));
    // The same dialog on every desktop, and one tests can read.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The patterns stay out of sight: each filter shows its description as written.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(setup.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(setup.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!setup.overwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Patterns match without regard to case, so "bass.KVP" shows under "*.kvp".
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setNameFilters(qtNameFilters(setup.filter));
    // The overwrite question must see the name the file will really get.
    if (setup.save) dialog.setDefaultSuffix(QString::fromStdString(setup.defaultExt));
    if (!setup.folder.empty()) dialog.setDirectory(QString::fromStdString(setup.folder));
    if (!setup.fileName.empty()) dialog.selectFile(QString::fromStdString(setup.fileName));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
    return chosen.front().toStdString();
}

}  // namespace korvane::ui
