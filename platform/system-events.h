#pragma once
// The desktop's notifications the app reacts to, each heard by one small
// source: the login manager (sleep and wake, session lock and switch), the
// screen saver (screens blanked and back), Qt's
// screens (display changes), the X11 root window (current desktop), Qt's
// application state (the app brought to the front), the application's locale
// change and the desktop portal's settings (the animation setting).
#include <QObject>

#include <functional>
#include <memory>
#include <string>

namespace pellowmar {

struct SystemEventHandlers {
    // The machine is about to sleep, the session was locked or left, or the
    // screen saver blanked the screens.
    std::function<void()> sleep;
    // The machine woke, the session was unlocked or returned to, or the screen
    // saver gave the screens back.
    std::function<void()> wake;
    std::function<void()> screensChanged;
    std::function<void()> desktopChanged;
    std::function<void()> activated;
    std::function<void()> localeChanged;
    // The desktop's accessibility options (reduce motion) changed.
    std::function<void()> accessibilityChanged;
};

// Starts every source that can be reached and returns the object that owns
// them; destroying it stops them all. Each handler runs on the main thread
// after the notification that caused it has returned, in arrival order. A
// source that cannot be reached (no system bus, no login manager) stays
// silent. Needs a QGuiApplication; `x11Display` as for the window system
// (empty: $DISPLAY).
std::unique_ptr<QObject> listenToSystemEvents(SystemEventHandlers handlers, const std::string& x11Display = {});

} // namespace pellowmar
