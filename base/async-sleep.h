#pragma once
#include "base/async-cancellation.h"

#include <QCoro/QCoroTask>

#include <chrono>

namespace pellowmar {

// Waits for `duration` without blocking the thread's event loop. Throws
// CancelledError when the token is cancelled before or during the wait; a
// cancellation ends the wait at once rather than when the time is up.
QCoro::Task<> sleepFor(CancellationToken token, std::chrono::milliseconds duration);

} // namespace pellowmar
