#pragma once
// The host's clock in a test's hand: time moves only when the test moves it,
// and the wake-ups that fall due then run in time order.
#include "tests/support/manual-wake-ups.h"
#include "widget-host/host-clock.h"

namespace pellowmar::test {

class ManualHostClock final : public HostClock {
public:
    TimePoint now() const override { return now_; }

    std::unique_ptr<HostTimer> scheduleOnce(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        return wakeUps_.arm(now_ + delay, std::move(fire));
    }

    void advance(std::chrono::milliseconds by) { wakeUps_.runUntil(now_, now_ + by); }

private:
    TimePoint now_ {std::chrono::hours(1000)};
    ManualWakeUps<HostTimer, TimePoint> wakeUps_;
};

} // namespace pellowmar::test
