/*
 * Gives the real clock: now reads the steady clock, and each wake-up is a QTimer single shot bound
 * to an object owned by the returned timer, so destroying that timer drops the call.
 */
#include "widget-host/host-clock.h"

#include <QObject>
#include <QTimer>

namespace pellowmar {
namespace {

class EventLoopTimer final : public HostTimer {
public:
    EventLoopTimer(std::chrono::milliseconds delay, std::function<void()> fire)
    {
        // Qt drops the call once its context is gone.
        QTimer::singleShot(delay, &context_, std::move(fire));
    }

private:
    QObject context_;
};

class SystemHostClock final : public HostClock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    std::unique_ptr<HostTimer> scheduleOnce(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        return std::make_unique<EventLoopTimer>(delay, std::move(fire));
    }
};

} // namespace

HostClock& systemHostClock()
{
    // One shared instance, made on first use.
    static SystemHostClock clock;
    return clock;
}

} // namespace pellowmar
