#pragma once
// The wake-ups of a clock in a test's hand: armed for a time, cancelled when
// their handle goes, and run in time order (then in the order they were
// armed) when the test moves the time past them. The clocks of the
// subsystems wrap it in their own interfaces.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pellowmar::test {

// `Timer` is the handle type the clock's interface returns (destroying it
// cancels the wake-up); `Time` is how the clock tells the time.
template <class Timer, class Time>
class ManualWakeUps {
public:
    std::unique_ptr<Timer> arm(Time at, std::function<void()> fire)
    {
        auto armed = std::make_shared<bool>(true);
        wakeUps_.push_back({at, order_++, std::move(fire), armed});
        return std::make_unique<Handle>(armed);
    }

    // Runs each wake-up that falls due up to `end`, setting `now` to its time
    // first; `now` is `end` afterwards.
    void runUntil(Time& now, Time end)
    {
        for (;;) {
            std::erase_if(wakeUps_, [](const WakeUp& w) { return !*w.armed; });
            const auto due = std::min_element(wakeUps_.begin(), wakeUps_.end(),
                [](const WakeUp& a, const WakeUp& b) { return a.at != b.at ? a.at < b.at : a.order < b.order; });
            if (due == wakeUps_.end() || due->at > end)
                break;
            // Taken out first: the call may cancel or arm wake-ups, its own too.
            WakeUp woken = std::move(*due);
            wakeUps_.erase(due);
            now = woken.at;
            woken.fire();
        }
        now = end;
    }

    // Wake-ups armed and not yet due.
    std::size_t armed() const
    {
        return std::size_t(std::count_if(wakeUps_.begin(), wakeUps_.end(), [](const WakeUp& w) { return *w.armed; }));
    }

private:
    struct Handle final : Timer {
        explicit Handle(std::shared_ptr<bool> armed)
            : armed(std::move(armed))
        {
        }
        ~Handle() override { *armed = false; }
        std::shared_ptr<bool> armed;
    };
    struct WakeUp {
        Time at;
        std::uint64_t order = 0;
        std::function<void()> fire;
        std::shared_ptr<bool> armed;
    };

    std::vector<WakeUp> wakeUps_;
    std::uint64_t order_ = 0;
};

} // namespace pellowmar::test
