#pragma once
// The host's clock in a test's hand: time moves only when the test moves it,
// and the wake-ups that fall due then run in time order.
#include "widget-host/host-clock.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace pellowmar::test {

class ManualHostClock final : public HostClock {
public:
    TimePoint now() const override { return now_; }

    std::unique_ptr<HostTimer> scheduleOnce(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        auto armed = std::make_shared<bool>(true);
        wakeUps_.push_back({now_ + delay, order_++, std::move(fire), armed});
        return std::make_unique<Handle>(armed);
    }

    void advance(std::chrono::milliseconds by)
    {
        const TimePoint end = now_ + by;
        for (;;) {
            std::erase_if(wakeUps_, [](const WakeUp& w) { return !*w.armed; });
            const auto due = std::min_element(wakeUps_.begin(), wakeUps_.end(),
                [](const WakeUp& a, const WakeUp& b) { return a.at != b.at ? a.at < b.at : a.order < b.order; });
            if (due == wakeUps_.end() || due->at > end)
                break;
            // Taken out first: the call may cancel or arm wake-ups, its own too.
            WakeUp woken = std::move(*due);
            wakeUps_.erase(due);
            now_ = woken.at;
            woken.fire();
        }
        now_ = end;
    }

private:
    struct Handle final : HostTimer {
        explicit Handle(std::shared_ptr<bool> armed)
            : armed(std::move(armed))
        {
        }
        ~Handle() override { *armed = false; }
        std::shared_ptr<bool> armed;
    };
    struct WakeUp {
        TimePoint at;
        std::uint64_t order = 0;
        std::function<void()> fire;
        std::shared_ptr<bool> armed;
    };

    TimePoint now_ {std::chrono::hours(1000)};
    std::vector<WakeUp> wakeUps_;
    std::uint64_t order_ = 0;
};

} // namespace pellowmar::test
