// A caption on a panel, aqua in the caption font. With a Label model it shows the model's text
// and a click runs the model's click handler; without one it is plain text. Either way a press
// on it stays with it.
#pragma once

#include <QString>

#include "controls/Controls.h"
#include "ui/kit/KitView.h"

namespace korvane::kit {

class Caption : public KitWidget {
public:
    // A clickable caption showing model's text.
    Caption(Label& model, QWidget* parent, int width, int height = 13);
    // Plain text.
    Caption(const QString& text, QWidget* parent, int width, int height = 13);

    QString text() const;
    void setAlignment(Qt::Alignment a) { align_ = a; update(); }
    void setColor(Rgb c) { color_ = c; update(); }
    // The width text needs in the caption font.
    static int textWidth(const QString& text);

protected:
    uint64_t stateKey() const override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Label* model_ = nullptr;
    QString text_;
    Qt::Alignment align_ = Qt::AlignHCenter | Qt::AlignVCenter;
    Rgb color_ = kAqua;
};

}  // namespace korvane::kit
