// The kit views of one window: each named after its model (so tests and the learn menu find it
// by that name), each running the window's follow-up after the user acted on it, and brought up
// to date together. Dropped with the window before its widgets are: hiding on the way out moves
// the focus, and no view may then call back into a window that is going.
#pragma once

#include <QString>
#include <functional>
#include <utility>
#include <vector>

#include "ui/kit/KitView.h"

namespace korvane::ui {

class WindowViews {
public:
    explicit WindowViews(std::function<void()> afterUserAction) : afterUserAction_(std::move(afterUserAction)) {}
    ~WindowViews() {
        for (kit::KitView* v : views_) v->OnUserAction = nullptr;
    }
    WindowViews(const WindowViews&) = delete;
    WindowViews& operator=(const WindowViews&) = delete;

    template <class View>
    View* adopt(View* view, const QString& name) {
        view->setObjectName(name);
        view->OnUserAction = afterUserAction_;
        views_.push_back(view);
        return view;
    }
    void syncAll() const {
        for (kit::KitView* v : views_) v->sync();
    }

private:
    std::function<void()> afterUserAction_;
    std::vector<kit::KitView*> views_;
};

}  // namespace korvane::ui
