#include "stage/stage-player-qt-clock.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace pellowmar {

namespace {

class QtStageTimer final : public StageTimer {
public:
    QtStageTimer(double seconds, std::function<void()> fire)
        : timer_(new QTimer)
    {
        timer_->setSingleShot(true);
        timer_->setTimerType(Qt::PreciseTimer);
        // The callback runs as a separate task of the event loop, not inside
        // the timer's own signal, so it may freely replace this timer.
        QObject::connect(timer_, &QTimer::timeout, timer_, [fire = std::move(fire), alive = alive_] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [fire, alive] {
                    if (*alive)
                        fire();
                },
                Qt::QueuedConnection);
        });
        // QTimer counts whole milliseconds in an int: a longer or undefined
        // delay would overflow it.
        const double milliseconds = std::ceil(seconds * 1000);
        timer_->start(milliseconds >= 0 ? static_cast<int>(std::min(milliseconds, double(std::numeric_limits<int>::max())))
                                        : 0);
    }
    ~QtStageTimer() override
    {
        *alive_ = false;
        timer_->stop();
        timer_->deleteLater();
    }

private:
    // Cleared on cancellation, so a task already queued does nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    QTimer* timer_;
};

} // namespace

double QtStageClock::now() const
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::unique_ptr<StageTimer> QtStageClock::scheduleOnce(double seconds, std::function<void()> fire)
{
    return std::make_unique<QtStageTimer>(seconds, std::move(fire));
}

} // namespace pellowmar
