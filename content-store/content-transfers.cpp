#include "content-store/content-transfers.h"

#include "base/async-wakeup.h"

#include <future>
#include <memory>

namespace pellowmar {

QCoro::Task<> ContentTransfers::enter()
{
    Wakeup admitted;
    {
        std::lock_guard lock(mutex_);
        if (!active_) {
            active_ = true;
            co_return;
        }
        waiting_.push_back([notify = admitted.notifier()] { return notify(); });
    }
    // The gate lives as long as the content library, for the whole process;
    // nothing of it is touched after this point anyway.
    co_await admitted;
}

void ContentTransfers::enterBlocking()
{
    auto admitted = std::make_shared<std::promise<void>>();
    std::future<void> turn = admitted->get_future();
    {
        std::lock_guard lock(mutex_);
        if (!active_) {
            active_ = true;
            return;
        }
        waiting_.push_back([admitted] {
            admitted->set_value();
            return true;
        });
    }
    turn.wait();
}

void ContentTransfers::leave()
{
    for (;;) {
        Admission next;
        {
            std::lock_guard lock(mutex_);
            if (waiting_.empty()) {
                active_ = false;
                return;
            }
            // `active_` stays set: the gate passes directly to this waiter.
            next = std::move(waiting_.front());
            waiting_.pop_front();
        }
        if (next())
            return;
    }
}

bool ContentTransfers::isHeld() const
{
    std::lock_guard lock(mutex_);
    return active_;
}

std::size_t ContentTransfers::waitingCount() const
{
    std::lock_guard lock(mutex_);
    return waiting_.size();
}

} // namespace pellowmar
