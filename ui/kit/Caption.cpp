/*
 * Paints whatever text() returns, read afresh at each paint: the model's current Caption, or the
 * stored string when there is no model.
 */
#include "ui/kit/Caption.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <string_view>

#include "ui/kit/KitStyle.h"

namespace korvane::kit {

Caption::Caption(Label& model, QWidget* parent, int width, int height)
    : KitWidget(parent, width, height), model_(&model) {
    if (model.OnClick) setCursor(Qt::PointingHandCursor);
    setAccessibleName(text());
}

Caption::Caption(const QString& text, QWidget* parent, int width, int height)
    : KitWidget(parent, width, height), text_(text) {
    setAccessibleName(text);
}

QString Caption::text() const { return model_ ? QString::fromStdString(model_->Caption) : text_; }

int Caption::textWidth(const QString& text) { return QFontMetrics(captionFont()).horizontalAdvance(text); }

uint64_t Caption::stateKey() const {
    // Plain text has the constant key 0, since only the setters can change its look and they call
    // update() themselves.
    return model_ ? std::hash<std::string_view>{}(model_->Caption) : 0;
}

void Caption::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(captionFont());
    p.setPen(toQColor(color_));
    p.drawText(rect(), static_cast<int>(align_), text());
}

void Caption::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // Qt sends the release to the widget that took the press, even outside it, so the position is
    // tested: dragging off cancels the click.
    if (model_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        model_->click();
        userActed();
    }
}

}  // namespace korvane::kit
