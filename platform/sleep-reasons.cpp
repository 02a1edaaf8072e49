/*
 * Keeps the sleep reasons as a set. fellAsleep runs only when the set goes from empty to not
 * empty, and wokeUp only when it goes back to empty. A repeated begin, or an end for a reason not
 * held, calls nothing.
 */
#include "platform/sleep-reasons.h"

namespace pellowmar {

SleepReasons::SleepReasons(std::function<void()> fellAsleep, std::function<void()> wokeUp)
    : fellAsleep_(std::move(fellAsleep))
    , wokeUp_(std::move(wokeUp))
{
}

void SleepReasons::begin(SleepReason reason)
{
    const bool wasAsleep = asleep();
    if (!held_.insert(reason).second || wasAsleep)
        return;
    if (fellAsleep_)
        fellAsleep_();
}

void SleepReasons::end(SleepReason reason)
{
    if (held_.erase(reason) == 0 || asleep())
        return;
    if (wokeUp_)
        wokeUp_();
}

} // namespace pellowmar
