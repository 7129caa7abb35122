/*
 * Paints a titled section with a bevel and four screws, and passes mouse presses and releases on
 * its background to optional callbacks. Both events are accepted even when no callback is set, so
 * they do not travel on to the parent widget.
 */
#include "ui/kit/ScrewPanel.h"

#include <QMouseEvent>
#include <QPainter>

#include "controls/PanelLayout.h"
#include "ui/kit/KitStyle.h"

namespace korvane::kit {

namespace {
void paintScrew(QPainter& p, QPointF c) {
    const qreal r = 3.2;
    // The highlight is a pixel up and left of the centre, and its radius of about 5.1 reaches past
    // the far rim, so the shading spans the whole head.
    QRadialGradient head(c - QPointF(1, 1), r * 1.6);
    head.setColorAt(0.0, QColor(230, 230, 230));
    head.setColorAt(1.0, QColor(90, 90, 90));
    p.setPen(QPen(QColor(30, 30, 30), 0.8));
    p.setBrush(head);
    p.drawEllipse(c, r, r);
    p.setPen(QPen(QColor(40, 40, 40), 1.0));
    p.drawLine(c + QPointF(-2.0, 1.4), c + QPointF(2.0, -1.4));  // the slot
}
}  // namespace

ScrewPanel::ScrewPanel(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {
    setAccessibleName(title);
}

void ScrewPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width(), h = height();
    p.fillRect(rect(), toQColor(kSectionColor));
    // Raised bevel: light above and left, dark below and right.
    p.setPen(QColor(160, 160, 160));
    // The bevel is drawn before antialiasing is turned on, which keeps its one-pixel lines sharp.
    // The dark lines come second and take the corners they share with the light ones.
    p.drawLine(0, 0, w - 1, 0);
    p.drawLine(0, 0, 0, h - 1);
    p.setPen(QColor(30, 30, 30));
    p.drawLine(0, h - 1, w - 1, h - 1);
    p.drawLine(w - 1, 0, w - 1, h - 1);
    p.setPen(QColor(70, 70, 70));
    p.drawLine(1, h - 2, w - 2, h - 2);
    p.drawLine(w - 2, 1, w - 2, h - 2);

    p.setRenderHint(QPainter::Antialiasing);
    const qreal in = 6.5;
    // Centred 6.5 pixels in with a radius of 3.2, a screw covers about 3.3 to 9.7, clear of both
    // the bevel and the title, which starts at 12.
    for (QPointF c : {QPointF(in, in), QPointF(w - in, in), QPointF(in, h - in), QPointF(w - in, h - in)})
        paintScrew(p, c);

    p.setFont(titleFont());
    p.setPen(toQColor(kTitleColor));
    p.drawText(QRect(12, 2, w - 24, 14), Qt::AlignHCenter | Qt::AlignVCenter, title_);
}

void ScrewPanel::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (OnMouseDown) OnMouseDown(event->button());
}

void ScrewPanel::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (OnMouseUp) OnMouseUp(event->button());
}

}  // namespace korvane::kit
