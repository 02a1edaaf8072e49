#pragma once
// A placed widget's menu: edit it, remove it, or open the gallery to add more.
// It opens at the pointer (or where the keyboard asked for it), is worked with
// the mouse or the arrow keys, Return and Escape, and goes away once closed.
#include <QPoint>

#include <functional>

class QMenu;

namespace pellowmar {

struct WidgetMenuActions {
    std::function<void()> edit;
    std::function<void()> remove;
    std::function<void()> addWidgets;
};

// The menu, shown at `at` (global points); it deletes itself when it closes.
QMenu* openWidgetMenu(QPoint at, WidgetMenuActions actions);

} // namespace pellowmar
