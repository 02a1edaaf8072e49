#pragma once
// The wait for the instance that asked for this one to start (a relaunch):
// this instance goes on only once that process has ended.
#include "base/error.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>

namespace pellowmar {

// The previous process did not end in time. Its text is that of an app that
// could not be loaded: this instance gives up starting.
class PreviousProcessError : public LocalizedError {
public:
    std::string description() const override;
};

// Gone only when the null signal finds no such process; any other answer
// (such as no permission to signal it) counts as alive.
bool isProcessGone(std::int32_t process);

inline constexpr int previousProcessChecks = 300;
inline constexpr std::chrono::milliseconds previousProcessInterval {100};

// Checks `process` up to 300 times, sleeping 100 ms through `sleep` between
// checks; returns once it is gone and throws PreviousProcessError after the
// last sleep. A cancelled sleep's error passes through.
QCoro::Task<> waitForProcessToEnd(std::int32_t process,
    std::function<QCoro::Task<>(std::chrono::milliseconds)> sleep);

} // namespace pellowmar
