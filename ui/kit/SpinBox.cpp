/*
 * Combines a line edit with a painted strip of arrows, both working on one number model. Typing
 * sends the raw text to the model; arrows, wheel and the Up and Down keys set a new value; Enter
 * or loss of focus calls the model's exit. The last two then call sync to show the model's text,
 * and each route ends with OnUserAction if it is set. An event filter on the line edit catches its
 * keys and focus changes.
 */
#include "ui/kit/SpinBox.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "ui/kit/KitStyle.h"

namespace korvane::kit {

SpinBox::SpinBox(NumberField& model, QWidget* parent, int width, int height) : QWidget(parent), model_(model) {
    setFixedSize(width, height);
    edit_ = new QLineEdit(this);
    edit_->setGeometry(0, 0, width - kArrowWidth, height);
    edit_->setFrame(false);
    edit_->setFont(textFont(11));
    edit_->setStyleSheet(QStringLiteral("QLineEdit { background: white; color: black; padding: 0 2px;"
                                        " border: 1px solid #808080; }"));
    edit_->installEventFilter(this);
    // textEdited fires for the user's edits and not for setText, so sync can write to the field
    // without sending the text back to the model.
    QObject::connect(edit_, &QLineEdit::textEdited, this, [this](const QString& t) {
        model_.type(t.toStdString());
        if (OnUserAction) OnUserAction();
    });
    sync();
}

SpinBox::~SpinBox() { edit_->removeEventFilter(this); }

QString SpinBox::text() const { return edit_->text(); }

void SpinBox::sync() {
    const QString want = QString::fromStdString(model_.Text());
    // setText moves the cursor to the end and drops the selection, so matching text is left alone
    // and the user can go on typing in the middle.
    if (edit_->text() != want) edit_->setText(want);
}

void SpinBox::stepBy(int delta) {
    model_.setValue(model_.Value() + delta);
    // Refreshed from the model rather than from the sum, so the field shows what the model holds
    // after setValue.
    sync();
    if (OnUserAction) OnUserAction();
}

void SpinBox::left() {
    // exit comes before sync so that the field picks up any text the model changed on leaving.
    // Enter does not itself move the focus, so a later loss of focus can run this again.
    model_.exit();
    sync();
    if (OnUserAction) OnUserAction();
}

void SpinBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r(width() - kArrowWidth, 0, kArrowWidth, height());
    p.fillRect(r, QColor(224, 224, 224));
    p.setPen(QColor(128, 128, 128));
    // A one-pixel outline reaches one pixel beyond the rectangle's size, hence the shrink to keep
    // it inside the strip.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.drawLine(r.left(), r.center().y(), r.right(), r.center().y());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0));
    // The arrows are centred at a quarter and three quarters of the height: for 20 pixels, at 5.5
    // and 15.5.
    const double cx = r.center().x() + 0.5, up = r.top() + r.height() / 4.0 + 0.5,
                 down = r.top() + 3 * r.height() / 4.0 + 0.5;
    p.drawPolygon(QPolygonF({QPointF(cx - 3, up + 1.5), QPointF(cx + 3, up + 1.5), QPointF(cx, up - 1.5)}));
    p.drawPolygon(QPolygonF({QPointF(cx - 3, down - 1.5), QPointF(cx + 3, down - 1.5), QPointF(cx, down + 1.5)}));
}

void SpinBox::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    if (at.x() < width() - kArrowWidth) return;
    // Integer halving gives an odd middle row to the lower arrow: at height 21, rows 0 to 9 step
    // up and 10 to 20 step down.
    stepBy(at.y() < height() / 2 ? 1 : -1);
}

void SpinBox::wheelEvent(QWheelEvent* event) {
    event->accept();
    const int d = event->angleDelta().y();
    // Just the sign counts, so a delta of 240 steps once, as 120 does; a purely sideways turn has
    // no vertical part and does nothing.
    if (d != 0) stepBy(d > 0 ? 1 : -1);
}

bool SpinBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                stepBy(key == Qt::Key_Up ? 1 : -1);
                return true;
            }
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                left();
                // Consuming the key keeps Enter from travelling up to a dialog, where it could
                // press the default button.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Not consumed, unlike the keys above: the line edit still needs the event to handle
            // its own loss of focus.
            left();
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace korvane::kit
