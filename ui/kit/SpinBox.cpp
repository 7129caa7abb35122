#include "ui/kit/SpinBox.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "ui/kit/KitStyle.h"

namespace korvane::kit {

SpinBox::SpinBox(QWidget* parent, int width, int height, bool led) : QWidget(parent), led_(led) {
    setFixedSize(width, height);
    edit_ = new QLineEdit(this);
    edit_->setGeometry(0, 0, width - kArrowWidth, height);
    edit_->setFrame(false);
    edit_->setAlignment(led ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    edit_->setFont(led ? QFont(QStringLiteral("DejaVu Sans Mono"), -1, QFont::Bold) : textFont(11));
    if (led) {
        QFont f = edit_->font();
        f.setPixelSize(height - 5);
        edit_->setFont(f);
        edit_->setStyleSheet(QStringLiteral("QLineEdit { background: black; color: #ff0000; padding: 0 2px;"
                                            " border: 1px solid #303030; }"));
    } else {
        edit_->setStyleSheet(QStringLiteral("QLineEdit { background: white; color: black; padding: 0 2px;"
                                            " border: 1px solid #808080; }"));
    }
    edit_->installEventFilter(this);
    QObject::connect(edit_, &QLineEdit::textEdited, this, [this](const QString& t) {
        typed_(t);
        if (OnUserAction) OnUserAction();
    });
}

SpinBox::SpinBox(SpinEdit& model, QWidget* parent, int width, int height) : SpinBox(parent, width, height, true) {
    value_ = [&model] { return model.Value(); };
    shown_ = [&model] { return QString::number(model.Value()); };
    typed_ = [&model](const QString& t) { model.setText(t.toStdString()); };
    set_ = [&model](int32_t v) { model.setValue(v); };
    left_ = [] {};
    sync();
}

SpinBox::SpinBox(NumberField& model, QWidget* parent, int width, int height)
    : SpinBox(parent, width, height, false) {
    value_ = [&model] { return model.Value(); };
    shown_ = [&model] { return QString::fromStdString(model.Text()); };
    typed_ = [&model](const QString& t) { model.type(t.toStdString()); };
    set_ = [&model](int32_t v) { model.setValue(v); };
    left_ = [&model] { model.exit(); };
    sync();
}

SpinBox::~SpinBox() { edit_->removeEventFilter(this); }

void SpinBox::setTypingAllowed(bool allowed) { edit_->setReadOnly(!allowed); }

QString SpinBox::text() const { return edit_->text(); }

void SpinBox::sync() {
    const QString want = shown_();
    if (edit_->text() == want) return;
    // While the user types, a text that reads as the model's value stays as typed ("040", "40"
    // that counts as 16).
    if (edit_->hasFocus() && !edit_->isReadOnly() && led_ &&
        SpinEdit::parse(edit_->text().toStdString(), INT32_MIN, INT32_MAX) != INT32_MIN &&
        want == QString::number(value_()) && edit_->isModified())
        return;
    edit_->setText(want);
    edit_->setModified(false);
}

void SpinBox::stepBy(int delta) {
    set_(value_() + delta);
    edit_->setModified(false);
    sync();
    if (OnUserAction) OnUserAction();
}

void SpinBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r(width() - kArrowWidth, 0, kArrowWidth, height());
    p.fillRect(r, led_ ? QColor(40, 40, 40) : QColor(224, 224, 224));
    p.setPen(led_ ? QColor(90, 90, 90) : QColor(128, 128, 128));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.drawLine(r.left(), r.center().y(), r.right(), r.center().y());
    p.setPen(Qt::NoPen);
    p.setBrush(led_ ? QColor(200, 200, 200) : QColor(0, 0, 0));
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
    stepBy(at.y() < height() / 2 ? 1 : -1);
}

void SpinBox::wheelEvent(QWheelEvent* event) {
    event->accept();
    const int d = event->angleDelta().y();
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
                left_();
                edit_->setModified(false);
                sync();
                if (OnUserAction) OnUserAction();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            left_();
            edit_->setModified(false);
            sync();
            if (OnUserAction) OnUserAction();
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace korvane::kit
