#pragma once
// The time source of the stage: a monotonic clock in seconds and one-shot
// wake-ups on the main thread. The player and the view own no clock of their
// own, so a test drives them with a fake and a round replays exactly.
#include <functional>
#include <memory>

namespace pellowmar {

// A scheduled wake-up; destroying it cancels it.
class StageTimer {
public:
    virtual ~StageTimer() = default;
};

class StageClock {
public:
    virtual ~StageClock() = default;
    // Monotonic seconds (the display clock); only differences matter.
    virtual double now() const = 0;
    // Calls `fire` once on the main thread after `seconds`, unless the returned
    // timer is destroyed first.
    virtual std::unique_ptr<StageTimer> scheduleOnce(double seconds, std::function<void()> fire) = 0;
};

} // namespace pellowmar
