/*
 * Implements WatchClock on Qt's event loop. Each scheduleOnce returns an object owning a
 * single-shot QTimer, so destroying that object destroys the QTimer and the wake-up never comes.
 */
#include "platform/watch-clock.h"

#include <QTimer>

namespace pellowmar {
namespace {

class EventLoopWatchTimer final : public WatchTimer {
public:
    EventLoopWatchTimer(std::chrono::milliseconds delay, std::function<void()> fire)
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, std::move(fire));
        timer_.start(delay);
    }

private:
    QTimer timer_;
};

class EventLoopWatchClock final : public WatchClock {
public:
    std::unique_ptr<WatchTimer> scheduleOnce(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        return std::make_unique<EventLoopWatchTimer>(delay, std::move(fire));
    }
};

} // namespace

WatchClock& eventLoopWatchClock()
{
    // A function-local static, built on the first call and shared by every caller.
    static EventLoopWatchClock clock;
    return clock;
}

} // namespace pellowmar
