/*
 * The dialog shows a TForm4 and holds little state of its own: clicks go to the form, and
 * changed() then brings the views, the timer and the window's visibility in line with it. OnChange
 * is called last, when the dialog is already up to date.
 */
#include "ui/RecordingDialog.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "ui/kit/KitStyle.h"

namespace korvane::ui {

namespace {
constexpr int kWidth = 360, kHeight = 104;
}

RecordingDialog::RecordingDialog(TForm4& form, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      form_(form) {
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QString::fromStdString(form.Caption));
    setModal(false);
    setFixedSize(kWidth, kHeight);

    auto* label = new QLabel(QString::fromStdString(form.Label1.Caption), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setFont(kit::textFont(11, true));
    label->setGeometry(12, 12, 70, 22);
    auto* edit = views_.adopt(new kit::EditField(form.Edit1, this), QStringLiteral("Edit1"));
    edit->setGeometry(80, 12, 190, 22);

    // Each view keeps a reference to its button in the form, so the form must outlive the dialog.
    const auto button = [this](SpeedButton& b, const char* name, int left, int top) {
        auto* v = views_.adopt(new kit::SpeedButtonView(b, [this, &b] { form_.click(b); }, this, 74, 26),
                        QString::fromLatin1(name));
        v->move(left, top);
        return v;
    };
    button(form.MMSpeedButton3, "MMSpeedButton3", 276, 10);
    button(form.MMSpeedButton1, "MMSpeedButton1", 80, 60);
    button(form.MMSpeedButton44, "MMSpeedButton44", 158, 60);
    button(form.MMSpeedButton2, "MMSpeedButton2", 276, 60);

    // The timer fires once per start. By the timeout it is inactive, so the syncAll() within
    // changed() starts it again with the form's current Interval, as long as the form keeps Timer1
    // enabled.
    timer1_.setSingleShot(true);
    QObject::connect(&timer1_, &QTimer::timeout, this, [this] {
        if (!form_.Timer1.Enabled) return;
        if (form_.Timer1.OnTimer) form_.Timer1.OnTimer();
        changed();
    });

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(kWidth / 2, kHeight / 2));
    syncAll();
}

void RecordingDialog::changed() {
    syncAll();
    if (!form_.Visible) hide();
    if (OnChange) OnChange();
}

// changed() hides the dialog while form_.Visible is false, so it has to follow form_.Show().
void RecordingDialog::open() {
    show();
    raise();
    activateWindow();
    form_.Show();
    changed();
}

void RecordingDialog::syncAll() {
    views_.syncAll();
    // The model's timer runs here.
    if (form_.Timer1.Enabled && !timer1_.isActive()) timer1_.start(form_.Timer1.Interval);
    if (!form_.Timer1.Enabled && timer1_.isActive()) timer1_.stop();
}

void RecordingDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Activation counts only while the form is visible, so the form hears nothing of it before it
    // is shown.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && form_.Visible) {
        form_.FormActivate();
        changed();
    }
}

// Closing the window by its title bar does the same as a click on MMSpeedButton2.
void RecordingDialog::closeEvent(QCloseEvent* event) {
    event->accept();
    form_.click(form_.MMSpeedButton2);
    changed();
}

}  // namespace korvane::ui
