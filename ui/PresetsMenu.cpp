#include "ui/PresetsMenu.h"

#include <QAction>
#include <QMenu>

#include "forms/MainCommands.h"
#include "ui/FrontPanel.h"

namespace korvane::ui {

namespace {
// A name is shown as it is: an "&" in it is no accelerator.
QString menuText(const std::string& name) {
    return QString::fromStdString(name).replace('&', QStringLiteral("&&"));
}

void afterLoad(FrontPanel& panel) { panel.userActed(); }
}  // namespace

PresetsMenu::PresetsMenu(FrontPanel& panel, MainCommands& commands, const PresetBank& bank)
    : QObject(&panel) {
    QMenu* file = panel.findChild<QMenu*>(QStringLiteral("File1"));
    QAction* record = panel.menuItem("Recordtowav1");
    if (file == nullptr) return;

    auto* presets = new QMenu(QStringLiteral("&Presets"), file);
    presets->setObjectName(QStringLiteral("Presets1"));
    for (const PresetGroup& g : bank.groups()) {
        QMenu* kind = presets->addMenu(menuText(g.title));
        kind->setObjectName(QStringLiteral("Presets_") + QString::fromStdString(g.kind));
        for (const PresetEntry& e : g.entries) {
            QAction* a = kind->addAction(menuText(e.name));
            QObject::connect(a, &QAction::triggered, this, [&panel, &commands, e] {
                commands.choosePreset(e);
                afterLoad(panel);
            });
        }
    }
    // Without a bank the submenu is there, greyed, so the menu looks the same everywhere.
    presets->setEnabled(!presets->isEmpty());
    file->insertSeparator(record);
    file->insertMenu(record, presets);

    const auto command = [&](const char* name, const char* caption, Qt::Key key, void (MainCommands::*fn)()) {
        auto* a = new QAction(QString::fromLatin1(caption), file);
        a->setObjectName(QString::fromLatin1(name));
        // Page Up and Page Down alone are the focused knob's.
        a->setShortcut(QKeySequence(Qt::CTRL | key));
        QObject::connect(a, &QAction::triggered, this, [&panel, &commands, fn] {
            (commands.*fn)();
            afterLoad(panel);
        });
        file->insertAction(record, a);
    };
    command("Nextpatch1", "&Next patch", Qt::Key_PageDown, &MainCommands::Nextpatch1Click);
    command("Previouspatch1", "Pre&vious patch", Qt::Key_PageUp, &MainCommands::Previouspatch1Click);
    file->insertSeparator(record);
}

}  // namespace korvane::ui
