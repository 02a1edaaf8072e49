/*
 * Polls for the relaunching process's end between sleeps and gives up with a localized error.
 */
#include "app/previous-process.h"

#include "text/copy.h"

#include <cerrno>
#include <csignal>

namespace pellowmar {

std::string PreviousProcessError::description() const
{
    return Copy::text("无法载入应用，因为它已损坏或缺少必要的资源。", UILanguage::current());
}

bool isProcessGone(std::int32_t process)
{
    // Signal 0 only checks that the process exists; errno is read only after kill fails.
    return ::kill(process, 0) != 0 && errno == ESRCH;
}

QCoro::Task<> waitForProcessToEnd(std::int32_t process,
    std::function<QCoro::Task<>(std::chrono::milliseconds)> sleep)
{
    for (int sleeps = 0;;) {
        if (isProcessGone(process))
            co_return;
        co_await sleep(previousProcessInterval);
        // The count rises after each sleep, so there are 300 checks and 300 sleeps (about 30 s)
        // and no check after the last sleep.
        if (++sleeps == previousProcessChecks)
            throw PreviousProcessError();
    }
}

} // namespace pellowmar
