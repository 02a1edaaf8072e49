/*
 * Checks the token before waiting, so no timer starts, and after, because a cancellation also ends
 * the wait.
 */
#include "base/async-sleep.h"

#include "base/async-wakeup.h"

namespace pellowmar {

QCoro::Task<> sleepFor(CancellationToken token, std::chrono::milliseconds duration)
{
    token.throwIfCancelled();
    Wakeup wakeup(token);
    wakeup.setTimeout(duration);
    co_await wakeup;
    token.throwIfCancelled();
}

} // namespace pellowmar
