#pragma once
// The time source of the desktop watches that wait for something: one-shot
// wake-ups on the main thread. A watch owns no timer of its own, so that a
// test moves its time by hand.
#include <chrono>
#include <functional>
#include <memory>

namespace pellowmar {

// A scheduled wake-up; destroying it cancels it.
class WatchTimer {
public:
    virtual ~WatchTimer() = default;
};

class WatchClock {
public:
    virtual ~WatchClock() = default;
    // Calls `fire` once on this thread after `delay`, unless the returned
    // timer is destroyed first.
    virtual std::unique_ptr<WatchTimer> scheduleOnce(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
};

// Wake-ups from the thread's event loop.
WatchClock& eventLoopWatchClock();

} // namespace pellowmar
