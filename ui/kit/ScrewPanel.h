// A section of a panel: raised, grey RGB(98, 98, 98), a screw head in each corner and its title
// in bold white along the top. Presses on its background (title included, controls not) reach
// OnMouseDown / OnMouseUp; Qt keeps the mouse with the panel while a button is down, so the
// release arrives even when the pointer has left it.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace korvane::kit {

class ScrewPanel : public QWidget {
public:
    ScrewPanel(const QString& title, QWidget* parent);
    const QString& title() const { return title_; }

    std::function<void(Qt::MouseButton)> OnMouseDown, OnMouseUp;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString title_;
};

}  // namespace korvane::kit
