/*
 * Draws a TForm6 model as a frameless, centred start-up window and passes the OK click, the timer
 * and closing on to it. These handlers only call the model; the window catches up when sync is
 * called, so whoever changes the model has to call it. Most of the content is painted directly,
 * and only the button is a child widget. The model is held by reference and must outlive the
 * window.
 */
#include "ui/Splash.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "ui/kit/KitStyle.h"

namespace korvane::ui {

namespace {
constexpr QColor kPurple(128, 0, 128);
constexpr QColor kTeal(0, 128, 128);
}  // namespace

Splash::Splash(TForm6& model) : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), model_(model) {
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QString::fromLatin1(TForm6::kCaption));
    // The size has to be fixed first: the centring and the button's place below are worked out
    // from width() and height().
    setFixedSize(TForm6::kClientWidth, TForm6::kClientHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }

    ok_ = new QPushButton(QString::fromLatin1(TForm6::kButton1Caption), this);
    ok_->setObjectName(QStringLiteral("Button1"));
    ok_->setFont(kit::textFont(12));
    ok_->setGeometry(width() - 96, height() - 40, 80, 26);
    QObject::connect(ok_, &QPushButton::clicked, this, [this] { model_.Button1Click(); });

    timer1_.setSingleShot(true);
    timer1_.setInterval(TForm6::kTimer1IntervalMs);
    QObject::connect(&timer1_, &QTimer::timeout, this, [this] { model_.Timer1Timer(); });
    // The flag is read only here. sync does not look at it, so enabling the model's timer later
    // does not start this one.
    if (model_.Timer1Enabled) timer1_.start();
    sync();
}

void Splash::sync() {
    ok_->setEnabled(model_.Button1Enabled);
    if (model_.Visible != isVisible()) setVisible(model_.Visible);
    // The "Initialising" line is painted and not a widget, so a change to it needs a repaint.
    update();
}

void Splash::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const int w = width(), h = height();
    // A raised panel on silver.
    p.fillRect(rect(), kit::toQColor(kSilver));
    p.setPen(QColor(255, 255, 255));
    p.drawLine(0, 0, w - 1, 0);
    p.drawLine(0, 0, 0, h - 1);
    p.setPen(QColor(64, 64, 64));
    p.drawLine(0, h - 1, w - 1, h - 1);
    p.drawLine(w - 1, 0, w - 1, h - 1);

    // Two bars: the product name large in white on purple, the version and line below on teal.
    const QRect nameBar(8, 8, w - 16, 64);
    p.fillRect(nameBar, kPurple);
    const QRect lineBar(8, 72, w - 16, 28);
    p.fillRect(lineBar, kTeal);

    QFont big = kit::textFont(44, true);
    big.setItalic(true);
    p.setFont(big);
    p.setPen(QColor(255, 255, 255));
    // The bar starts at 8 and the inset adds 16, so the name begins at 24, in line with the texts
    // below.
    p.drawText(nameBar.adjusted(16, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromLatin1(TForm6::kProductName));
    p.setFont(kit::textFont(20, true));
    p.drawText(nameBar.adjusted(0, 0, -16, 0), Qt::AlignRight | Qt::AlignVCenter, QString::fromLatin1(TForm6::kVersion));
    p.setFont(kit::textFont(14, true));
    p.drawText(lineBar.adjusted(16, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromLatin1(TForm6::kDescription));

    p.setPen(QColor(0, 0, 0));
    p.setFont(kit::textFont(12));
    p.drawText(QRect(24, 108, w - 48, 18), Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(TForm6::kPlatform));
    // The line ends at 24 + w - 140 = w - 116, 20 pixels before the OK button at w - 96.
    if (model_.InitialisingVisible)
        p.drawText(QRect(24, h - 40, w - 140, 26), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromLatin1(TForm6::kInitialising));
}

void Splash::closeEvent(QCloseEvent* event) {
    event->accept();
    model_.Close();
}

}  // namespace korvane::ui
