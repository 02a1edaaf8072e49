#pragma once
// Whether this login session is locked, from what the login manager and the
// desktop tell. The login manager's Lock only asks the session's screen
// locker to lock, and many lockers on X11 report nothing back: none may
// listen at all, a locker may show its window and simply exit once the
// password is typed, or a greeter may take over on another terminal. So a
// request counts as a lock only while something shows that the screen is
// really locked: the locker reports it (LockedHint), the session went behind
// another (a greeter), a screen saver shows, the X server blanked the screens,
// or a window that no window manager handles covers the whole screen, as a
// locker's does. The lock ends when the last of those ends, or on the login
// manager's Unlock. A request that nothing confirms within
// `confirmationTime` ends by itself, and so does one the person ends by using
// the app: they see the desktop. A locker that reports the lock holds it on
// its own until it reports the unlock.
#include "platform/watch-clock.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>

namespace pellowmar {

// The desktop's states that confirm a requested lock; each is told as it
// begins and ends, and one that holds when the request comes confirms it at
// once.
enum class LockSign { lockerReports, sessionAway, screenSaver, displayBlanked };

class SessionLock {
public:
    // Long enough for a locker to start and show its window on a busy
    // machine, short enough that a lock nobody performs is over before the
    // person is back at the desktop.
    static constexpr std::chrono::milliseconds confirmationTime {std::chrono::seconds(5)};

    // `changed` runs once per change of `locked()`, inside the call that
    // changed it.
    SessionLock(WatchClock& clock, std::function<void(bool locked)> changed);

    void lockAsked();
    void unlockAsked();
    // Repeating a state changes nothing.
    void setSign(LockSign sign, bool holds);
    // A window covering the whole screen that no window manager handles was
    // shown or went. Only one shown while a request waits or holds is a
    // locker's: a window that covered the screen before is something else.
    void coverShown(std::uint32_t window);
    void coverGone(std::uint32_t window);
    // The person used the app, so they see the desktop: a request that
    // nothing confirms ends now.
    void userPresent();

    bool locked() const { return request_ != Request::none || signs_.contains(LockSign::lockerReports); }

private:
    enum class Request { none, waiting, confirmed };

    bool confirmedByAnything() const { return !signs_.empty() || !covers_.empty(); }
    void endRequest();
    void report(bool was);

    WatchClock& clock_;
    std::function<void(bool)> changed_;
    std::set<LockSign> signs_;
    // The covering windows shown since the request came.
    std::set<std::uint32_t> covers_;
    Request request_ = Request::none;
    std::unique_ptr<WatchTimer> confirmation_;
};

} // namespace pellowmar
