/*
 * Runs the main menu's actions from key presses that reach the Qt Quick window. setMenu turns the
 * enabled rows into key-and-action pairs, and eventFilter matches each press against them. A
 * matched press calls the run callback unless focusedItemClaims gives the key to the focused item;
 * until setMenu runs, no press can match.
 */
#include "app/menu-shortcuts.h"

#include "ui/quick/window-event-filter.h"

#include <QKeyEvent>
#include <QQuickWindow>

namespace pellowmar {

MenuShortcuts::MenuShortcuts(QQuickWindow* window, Run run)
    : QObject(window)
    , run_(std::move(run))
{
    // The filter is parented to the window, so it stops listening when the window goes; installing
    // it sends every window event through eventFilter.
    window->installEventFilter(this);
}

MenuShortcuts::Keys MenuShortcuts::menuKeys(const MainMenu& menu)
{
    Keys keys;
    // App rows are listed before window rows, and actionFor returns the first exact match, so an
    // app row wins when both use the same shortcut.
    for (const auto* rows : {&menu.appRows, &menu.windowRows}) {
        for (const MenuRow& row : *rows) {
            if (row.enabled && !row.shortcut.empty() && row.action != MenuAction::none)
                keys.emplace_back(QKeySequence(QString::fromStdString(row.shortcut)), row.action);
        }
    }
    return keys;
}

std::optional<MenuAction> MenuShortcuts::actionFor(const Keys& keys, QKeyCombination pressed)
{
    const QKeySequence key(
        QKeyCombination(pressed.keyboardModifiers() & ~Qt::KeypadModifier, pressed.key()));
    for (const auto& [sequence, action] : keys) {
        if (sequence.matches(key) == QKeySequence::ExactMatch)
            return action;
    }
    return std::nullopt;
}

bool MenuShortcuts::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const auto action = actionFor(keys_, key->keyCombination());
    if (!action || focusedItemClaims(qobject_cast<QQuickWindow*>(watched), *key))
        return QObject::eventFilter(watched, event);
    // A held key runs its action once.
    if (!key->isAutoRepeat())
        run_(*action);
    // Auto-repeated presses are consumed too, so a held key never reaches the window.
    return true;
}

} // namespace pellowmar
