/*
 * Notes are played here in two ways: with the mouse on a drawn strip of keys, and with the
 * computer keyboard. The view turns a mouse position into a key index with keyAt() and hands it to
 * the KeyboardStrip, which it asks again for the key that is down when it paints. The window
 * shifts the same strip by octaves, then refreshes the range text and the view. Key events pass
 * through playComputerKey() to the ComputerKeyboard, and those it does not take go on to QWidget.
 */
#include "ui/KeyboardWindow.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/kit/KitStyle.h"

namespace korvane::ui {

namespace {

// Two octaves of seven white keys, and the C that closes them.
constexpr int kWhiteKeys = 15;
// Semitone -> its white key's place in the octave (a black key: the white key left of it).
constexpr int kWhiteOf[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};

// Key 60 gives "C4": 60 % 12 picks the name and 60 / 12 - 1 the octave. The key must not be
// negative, or the remainder would index outside the table.
QString keyName(int key) {
    static const char* kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return QStringLiteral("%1%2").arg(QString::fromLatin1(kNames[key % 12])).arg(key / 12 - 1);
}

}  // namespace

KeyboardStripView::KeyboardStripView(KeyboardStrip& strip, QWidget* parent) : QWidget(parent), strip_(strip) {
    setObjectName(QStringLiteral("KeyboardStrip"));
    setFixedSize(kWhiteKeys * kWhiteWidth + 1, kHeight + 1);
    setCursor(Qt::PointingHandCursor);
}

// Indexes count from a C, so the strip's lowest key has to be a C for drawing and names to agree.
bool KeyboardStripView::isBlack(int index) {
    const int s = index % 12;
    return s == 1 || s == 3 || s == 6 || s == 8 || s == 10;
}

// A black key is centred on the line between its white key and the next. Index 13 belongs to white
// key 7, so it starts at 8 * 24 - 7 = 185 and is 14 pixels wide.
QRect KeyboardStripView::keyRect(int index) const {
    const int white = 7 * (index / 12) + kWhiteOf[index % 12];
    if (!isBlack(index)) return {white * kWhiteWidth, 0, kWhiteWidth, kHeight};
    return {(white + 1) * kWhiteWidth - kBlackWidth / 2, 0, kBlackWidth, kBlackHeight};
}

int KeyboardStripView::keyAt(QPoint p) const {
    // Black keys lie over the white ones: they are looked at first.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < KeyboardStrip::kKeys; ++i)
            if (isBlack(i) == (pass == 0) && keyRect(i).contains(p)) return i;
    // The widget is one pixel larger than the keys each way, so a point in its last column or row
    // finds no key.
    return -1;
}

QPoint KeyboardStripView::centreOf(int index) const { return keyRect(index).center(); }

void KeyboardStripView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int down = strip_.down();
    // The passes run opposite to keyAt(): white keys first, so that the black ones are painted
    // over them.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < KeyboardStrip::kKeys; ++i) {
            if (isBlack(i) != (pass == 1)) continue;
            const QRect r = keyRect(i);
            QColor face = isBlack(i) ? QColor(20, 20, 20) : QColor(250, 250, 245);
            if (i == down) face = QColor(255, 40, 40);  // the panel's red
            p.fillRect(r, face);
            p.setPen(QColor(60, 60, 60));
            // drawRect() outlines one pixel more than the width and height it is given, hence the
            // smaller rectangle.
            p.drawRect(r.adjusted(0, 0, -1, -1));
            if (i % 12 == 0) {
                p.setFont(kit::textFont(8));
                p.setPen(QColor(90, 90, 90));
                p.drawText(r.adjusted(0, 0, 0, -4), Qt::AlignHCenter | Qt::AlignBottom,
                           keyName(strip_.lowestKey() + i));
            }
        }
    }
}

// The second value passed on is the depth within the key's own height: 29 pixels down a black key
// of 58 gives 0.5, while a white key needs 48 of its 96.
void KeyboardStripView::play(QPoint p) {
    const int i = keyAt(p);
    if (i < 0) return;
    const QRect r = keyRect(i);
    strip_.press(i, static_cast<double>(p.y() - r.top()) / r.height());
    update();
}

void KeyboardStripView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) play(event->position().toPoint());
}

void KeyboardStripView::mouseMoveEvent(QMouseEvent* event) {
    // A drag plays only while a key is down. Moving within that key does not press it again, so
    // its first velocity stays.
    if (event->buttons() & Qt::LeftButton && strip_.down() >= 0) {
        const int i = keyAt(event->position().toPoint());
        if (i >= 0 && i != strip_.down()) play(event->position().toPoint());
    }
}

void KeyboardStripView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    strip_.release();
    update();
}

KeyboardWindow::KeyboardWindow(KeyboardStrip& strip, ComputerKeyboard& keys, QWidget* parent)
    : QWidget(parent, Qt::Tool), strip_(strip), keys_(keys) {
    setObjectName(QStringLiteral("KeyboardWindow"));
    setWindowTitle(QStringLiteral("Korvane keyboard"));
    setFocusPolicy(Qt::StrongFocus);
    auto* down = new QPushButton(QStringLiteral("<"), this);
    down->setObjectName(QStringLiteral("OctaveDown"));
    auto* up = new QPushButton(QStringLiteral(">"), this);
    up->setObjectName(QStringLiteral("OctaveUp"));
    for (QPushButton* b : {down, up}) {
        b->setFixedSize(28, 24);
        // The buttons take no focus, so after a click on them the computer keyboard still plays
        // through this window.
        b->setFocusPolicy(Qt::NoFocus);
    }
    range_ = new QLabel(rangeText(), this);
    range_->setObjectName(QStringLiteral("Range"));
    range_->setFont(kit::textFont(11));
    view_ = new KeyboardStripView(strip, this);
    connect(down, &QPushButton::clicked, this, [this] { shift(-1); });
    connect(up, &QPushButton::clicked, this, [this] { shift(1); });

    auto* bar = new QHBoxLayout;
    bar->addWidget(down);
    bar->addWidget(range_, 1, Qt::AlignCenter);
    bar->addWidget(up);
    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(6, 6, 6, 6);
    all->addLayout(bar);
    all->addWidget(view_);
    // This comes last because the size hint depends on the finished layout.
    setFixedSize(sizeHint());
}

QString KeyboardWindow::rangeText() const {
    return keyName(strip_.lowestKey()) + QStringLiteral(" - ") +
           keyName(strip_.lowestKey() + KeyboardStrip::kKeys - 1);
}

void KeyboardWindow::shift(int octaves) {
    strip_.shiftOctave(octaves);
    range_->setText(rangeText());
    view_->update();
}

void KeyboardWindow::keyPressEvent(QKeyEvent* event) {
    if (!playComputerKey(keys_, *event)) QWidget::keyPressEvent(event);
}

void KeyboardWindow::keyReleaseEvent(QKeyEvent* event) {
    if (!playComputerKey(keys_, *event)) QWidget::keyReleaseEvent(event);
}

void KeyboardWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Keys let go elsewhere are never seen here: what the window held comes up.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) keys_.releaseAll();
}

bool playComputerKey(ComputerKeyboard& keys, const QKeyEvent& event) {
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const bool press = event.type() == QEvent::KeyPress;
    if (event.key() == Qt::Key_Left || event.key() == Qt::Key_Right) {
        // Holding an arrow shifts one octave only. Repeats and releases are still reported as
        // taken, so nothing else acts on them.
        if (press && !event.isAutoRepeat()) {
            if (event.key() == Qt::Key_Left)
                keys.octaveDown();
            else
                keys.octaveUp();
        }
        return true;
    }
    // Qt's key codes for these letters, digits and marks are their characters (letters in
    // upper case); a repeat of a held key is taken and plays nothing.
    const auto key = static_cast<char32_t>(event.key());
    if (ComputerKeyboard::semitone(key) < 0) return false;
    // This stands before keyUp() because some platforms send repeated releases too, which would
    // end a note still being held.
    if (event.isAutoRepeat()) return true;
    return press ? keys.keyDown(key) : keys.keyUp(key);
}

}  // namespace korvane::ui
