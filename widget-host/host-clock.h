#pragma once
// The host's time: a monotonic clock and one-shot wake-ups on the main thread.
// The request socket's deadlines and the gallery's pace read it, so that a
// test drives them with a clock of its own.
#include <chrono>
#include <functional>
#include <memory>

namespace pellowmar {

// A scheduled wake-up; destroying it, also from its own call, cancels it.
class HostTimer {
public:
    virtual ~HostTimer() = default;
};

class HostClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~HostClock() = default;
    virtual TimePoint now() const = 0;
    // Calls `fire` once on this thread after `delay`, unless the returned timer
    // is destroyed first.
    virtual std::unique_ptr<HostTimer> scheduleOnce(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
};

// The steady clock, with wake-ups from the thread's event loop.
HostClock& systemHostClock();

} // namespace pellowmar
