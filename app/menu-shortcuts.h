#pragma once
// The main menu's shortcuts in the main window, whenever it has the keyboard.
// Qt's own shortcuts go unheard there: in an application with widgets they
// fire only while a widget window is active, and the main window is a Qt
// Quick one. The keys are matched here as the window receives them, once the
// control with the keyboard focus has let them pass (a text field keeps its
// own editing keys).
#include "app/app-menus.h"

#include <QKeyCombination>
#include <QKeySequence>
#include <QObject>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QQuickWindow;

namespace pellowmar {

class MenuShortcuts : public QObject {
    Q_OBJECT

public:
    using Run = std::function<void(MenuAction)>;
    using Keys = std::vector<std::pair<QKeySequence, MenuAction>>;

    // Listens to `window`'s keys for as long as both live; runs nothing until
    // it is given the menu.
    MenuShortcuts(QQuickWindow* window, Run run);

    // The shortcuts of the menu's enabled rows.
    static Keys menuKeys(const MainMenu& menu);
    void setMenu(const MainMenu& menu) { keys_ = menuKeys(menu); }
    const Keys& keys() const { return keys_; }

    // The action whose shortcut is the pressed key, if any. A key of the
    // number pad counts as the same key elsewhere.
    static std::optional<MenuAction> actionFor(const Keys& keys, QKeyCombination pressed);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Run run_;
    Keys keys_;
};

} // namespace pellowmar
