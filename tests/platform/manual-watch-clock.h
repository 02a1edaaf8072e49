#pragma once
// The watches' clock in a test's hand: time moves only when the test moves
// it, and the wake-ups that fall due then run in time order.
#include "platform/watch-clock.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace pellowmar::test {

class ManualWatchClock final : public WatchClock {
public:
    std::unique_ptr<WatchTimer> scheduleOnce(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        auto armed = std::make_shared<bool>(true);
        wakeUps_.push_back({now_ + delay, order_++, std::move(fire), armed});
        return std::make_unique<Handle>(armed);
    }

    // Moves the time on by `by`, running each wake-up that falls due at its
    // own time.
    void advance(std::chrono::milliseconds by)
    {
        const std::chrono::milliseconds end = now_ + by;
        for (;;) {
            std::erase_if(wakeUps_, [](const WakeUp& w) { return !*w.armed; });
            const auto due = std::min_element(wakeUps_.begin(), wakeUps_.end(),
                [](const WakeUp& a, const WakeUp& b) { return a.at != b.at ? a.at < b.at : a.order < b.order; });
            if (due == wakeUps_.end() || due->at > end)
                break;
            // Taken out first: the call may arm wake-ups, or cancel them.
            WakeUp woken = std::move(*due);
            wakeUps_.erase(due);
            now_ = woken.at;
            woken.fire();
        }
        now_ = end;
    }

    // Wake-ups armed and not yet due.
    std::size_t armed() const
    {
        return std::size_t(std::count_if(wakeUps_.begin(), wakeUps_.end(), [](const WakeUp& w) { return *w.armed; }));
    }

private:
    struct Handle final : WatchTimer {
        explicit Handle(std::shared_ptr<bool> armed)
            : armed(std::move(armed))
        {
        }
        ~Handle() override { *armed = false; }
        std::shared_ptr<bool> armed;
    };
    struct WakeUp {
        std::chrono::milliseconds at;
        std::uint64_t order = 0;
        std::function<void()> fire;
        std::shared_ptr<bool> armed;
    };

    std::chrono::milliseconds now_ {0};
    std::vector<WakeUp> wakeUps_;
    std::uint64_t order_ = 0;
};

} // namespace pellowmar::test
