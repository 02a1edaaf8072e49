#pragma once
// The watches' clock in a test's hand: time moves only when the test moves
// it, and the wake-ups that fall due then run in time order.
#include "platform/watch-clock.h"
#include "tests/support/manual-wake-ups.h"

namespace pellowmar::test {

class ManualWatchClock final : public WatchClock {
public:
    std::unique_ptr<WatchTimer> scheduleOnce(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        return wakeUps_.arm(now_ + delay, std::move(fire));
    }

    void advance(std::chrono::milliseconds by) { wakeUps_.runUntil(now_, now_ + by); }

    // Wake-ups armed and not yet due.
    std::size_t armed() const { return wakeUps_.armed(); }

private:
    std::chrono::milliseconds now_ {0};
    ManualWakeUps<WatchTimer, std::chrono::milliseconds> wakeUps_;
};

} // namespace pellowmar::test
