/*
 * Polls a condition on the calling thread, sleeping 50 ms between checks, until it holds or the
 * deadline passes.
 */
#include "tests/support/eventually.h"

#include <thread>

namespace pellowmar::test {

bool eventually(const std::function<bool()>& ready, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (true) {
        // The condition is checked before the deadline, so even a zero deadline checks it once.
        if (ready())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace pellowmar::test
