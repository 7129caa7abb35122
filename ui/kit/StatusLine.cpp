/*
 * Draws a status bar as a silver strip with one sunken panel holding the model's text, and derives
 * its state key from that same text. The text is read from the model at each paint, so no copy
 * here can go stale.
 */
#include "ui/kit/StatusLine.h"

#include <QPainter>
#include <string_view>

#include "ui/kit/KitStyle.h"

namespace korvane::kit {

StatusLine::StatusLine(StatusBar& model, QWidget* parent, int width, int height)
    : KitWidget(parent, width, height), model_(model) {}

// Hashing through a view folds text of any length into one number without copying the string.
uint64_t StatusLine::stateKey() const { return std::hash<std::string_view>{}(model_.SimpleText); }

void StatusLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width(), h = height();
    p.fillRect(rect(), toQColor(kSilver));
    // The one panel, sunken, two pixels in from the bar's edge.
    const QRect panel(2, 2, w - 4, h - 3);
    p.setPen(QColor(128, 128, 128));
    p.drawLine(panel.topLeft(), panel.topRight());
    p.drawLine(panel.topLeft(), panel.bottomLeft());
    // White goes below and right, the reverse of a raised edge, and is drawn last so it takes the
    // two shared corners.
    p.setPen(QColor(255, 255, 255));
    p.drawLine(panel.bottomLeft(), panel.bottomRight());
    p.drawLine(panel.topRight(), panel.bottomRight());
    p.setFont(textFont());
    p.setPen(QColor(0, 0, 0));
    p.drawText(panel.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace korvane::kit
