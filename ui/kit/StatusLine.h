// The status bar: a view of a StatusBar, one sunken panel of text, no size grip.
#pragma once

#include "controls/Controls.h"
#include "ui/kit/KitView.h"

namespace korvane::kit {

class StatusLine : public KitWidget {
public:
    StatusLine(StatusBar& model, QWidget* parent, int width, int height);
    QString text() const { return QString::fromStdString(model_.SimpleText); }

protected:
    uint64_t stateKey() const override;
    void paintEvent(QPaintEvent* event) override;

private:
    StatusBar& model_;
};

}  // namespace korvane::kit
