#pragma once
// The desktop's notifications the app reacts to, each heard by one small
// source: the login manager (sleep and wake, session lock and switch), the
// screen saver (screens blanked and back), the X server's own blanking, a
// screen locker's window over the whole screen, Qt's screens (display
// changes), the X11 root window (current desktop), Qt's application state
// (the app brought to the front), the application's locale change and the
// desktop portal's settings (the animation setting).
#include "platform/watch-clock.h"

#include <QDBusConnection>
#include <QObject>

#include <functional>
#include <memory>
#include <string>

namespace pellowmar {

struct SystemEventHandlers {
    // The first of these began: the machine is about to sleep, the session
    // was locked (or asked to lock, until it shows that it is not: see
    // SessionLock), another session came in front, a screen saver shows, or
    // the X server blanked the screens; also at the start, where one of them
    // holds already.
    std::function<void()> sleep;
    // The last of them ended: the machine is awake, the session unlocked and
    // in front, and the screens shown.
    std::function<void()> wake;
    std::function<void()> screensChanged;
    std::function<void()> desktopChanged;
    std::function<void()> activated;
    std::function<void()> localeChanged;
    // The desktop's accessibility options (reduce motion) changed.
    std::function<void()> accessibilityChanged;
};

// The buses the sources listen on; tests give buses of their own.
struct SystemEventBuses {
    // The login manager's.
    QDBusConnection system = QDBusConnection::systemBus();
    // The screen savers' and the desktop portal's.
    QDBusConnection session = QDBusConnection::sessionBus();
};

// The running sources; destroying it stops them all.
class SystemEvents : public QObject {
public:
    // The person used the app (asked it to play): they see the desktop, so a
    // lock that was asked for and that nothing shows is over. When it was the
    // last reason to sleep, `wake` follows, after this call has returned.
    virtual void userPresent() = 0;
};

// Starts every source that can be reached. Each handler runs on the main
// thread after the notification that caused it has returned, in arrival
// order. A source that cannot be reached (no system bus, no login manager)
// stays silent. Needs a QGuiApplication; `x11Display` as for the window
// system (empty: $DISPLAY). `clock` times the wait for a requested lock to
// show (tests give a clock of their own).
std::unique_ptr<SystemEvents> listenToSystemEvents(SystemEventHandlers handlers, const std::string& x11Display = {},
    SystemEventBuses buses = {}, WatchClock& clock = eventLoopWatchClock());

} // namespace pellowmar
