/*
 * Works out locked() from three pieces of state: the login manager's request (none, waiting or
 * confirmed), the set of signs now holding, and the covering windows shown since the request came.
 * Each public method first notes locked(), then changes the state, and ends with report(), so
 * `changed` runs only when the result really flipped. A waiting request becomes confirmed when a
 * sign or a cover appears. It ends when the clock's one-shot timer fires, when userPresent is
 * called, or on Unlock.
 */
#include "platform/session-lock.h"

namespace pellowmar {

SessionLock::SessionLock(WatchClock& clock, std::function<void(bool locked)> changed)
    : clock_(clock)
    , changed_(std::move(changed))
{
}

void SessionLock::lockAsked()
{
    const bool was = locked();
    // A repeated Lock on a confirmed request changes nothing and starts no timer.
    if (request_ == Request::confirmed)
        return;
    if (confirmedByAnything()) {
        request_ = Request::confirmed;
        confirmation_.reset();
    } else {
        // Asked again while waiting: the locker gets its full time again.
        request_ = Request::waiting;
        // Assigning the new timer destroys the previous one, which cancels it, so only the latest
        // wait can end the request.
        confirmation_ = clock_.scheduleOnce(confirmationTime, [this] {
            // The timer is left to the next request: this call runs inside it.
            if (request_ != Request::waiting)
                return;
            const bool before = locked();
            request_ = Request::none;
            report(before);
        });
    }
    report(was);
}

void SessionLock::unlockAsked()
{
    const bool was = locked();
    endRequest();
    report(was);
}

void SessionLock::setSign(LockSign sign, bool holds)
{
    const bool was = locked();
    if (holds) {
        // A sign that already holds returns before report, so a repeat never calls `changed`.
        if (!signs_.insert(sign).second)
            return;
        if (request_ == Request::waiting) {
            request_ = Request::confirmed;
            confirmation_.reset();
        }
    } else {
        if (signs_.erase(sign) == 0)
            return;
        // Losing the last sign or cover ends a confirmed request; if lockerReports was the sign
        // lost, locked() turns false here.
        if (request_ == Request::confirmed && !confirmedByAnything())
            endRequest();
    }
    report(was);
}

void SessionLock::coverShown(std::uint32_t window)
{
    // Without a request the window is not recorded. There is no report, since locked() is already
    // true whenever a request exists.
    if (request_ == Request::none)
        return;
    covers_.insert(window);
    request_ = Request::confirmed;
    confirmation_.reset();
}

void SessionLock::coverGone(std::uint32_t window)
{
    const bool was = locked();
    if (covers_.erase(window) == 0)
        return;
    if (request_ == Request::confirmed && !confirmedByAnything())
        endRequest();
    report(was);
}

void SessionLock::userPresent()
{
    const bool was = locked();
    if (request_ == Request::waiting)
        endRequest();
    report(was);
}

void SessionLock::endRequest()
{
    request_ = Request::none;
    // Covers are cleared so that windows seen during this request cannot confirm a later one.
    covers_.clear();
    confirmation_.reset();
}

void SessionLock::report(bool was)
{
    if (locked() != was && changed_)
        changed_(locked());
}

} // namespace pellowmar
