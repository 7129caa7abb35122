// When a user's action is complete enough to be one step of the edit history: at once for a
// click, a key or a menu command; for a drag when its mouse button comes up, so that a whole
// drag is one step however many positions it passed.
#pragma once

#include <QObject>
#include <functional>

namespace korvane::ui {

class EditSteps : public QObject {
public:
    // commit makes the step; it runs only on the window thread.
    explicit EditSteps(std::function<void()> commit);
    ~EditSteps() override;

    // A window's action has been forwarded to its model.
    void actionDone();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> commit_;
    bool held_ = false;  // a mouse button is down
    bool pending_ = false;
};

}  // namespace korvane::ui
