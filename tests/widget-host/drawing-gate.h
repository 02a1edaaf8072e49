#pragma once
// Holds the host's drawings on their workers until the test lets each go, so
// that a test sees the host while a picture is still being drawn, as it is
// for seconds with a costly scene picture, without a slow picture or a clock:
// the drawings are numbered in the order they arrive, and the test lets them
// go in the order it wants. Releasing all lets every later drawing pass too.
#include "base/async-worker.h"
#include "tests/support/async-test.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

namespace pellowmar::test {

class DrawingGate {
public:
    // Called by a drawing on its worker: waits until it is let go.
    void hold()
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            ++onGuiThread;
        std::unique_lock lock(mutex_);
        const int number = arrived_++;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_ || released_.contains(number); });
        ++finished_;
    }

    int arrived() const
    {
        std::lock_guard lock(mutex_);
        return arrived_;
    }
    int finished() const
    {
        std::lock_guard lock(mutex_);
        return finished_;
    }
    // Runs the GUI thread's events until `count` drawings have arrived; the
    // limit only bounds a broken run.
    bool waitForArrived(int count) const
    {
        return runUntil([&] { return arrived() >= count; }, std::chrono::seconds(60));
    }

    void release(int number)
    {
        std::lock_guard lock(mutex_);
        released_.insert(number);
        changed_.notify_all();
    }
    void releaseAll()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

    // Drawings asked on the GUI thread: the host must never draw there.
    std::atomic<int> onGuiThread = 0;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int arrived_ = 0;
    int finished_ = 0;
    bool open_ = false;
    std::set<int> released_;
};

// Waits until the host's drawings have ended on their workers, whether their
// pictures were wanted or not: what they use (the test's extension) must stay
// until then.
inline void waitForDrawingsToEnd()
{
    pellowmar::detail::contentWorkers()->waitForDone();
}

// Runs the GUI thread's events until no more than `held` drawings are still
// on their workers (those the gate holds), then hands on what the others
// sent back: a drawing let go has then been shown or dropped.
inline bool waitUntilOnlyHeldDrawingsRun(int held)
{
    const bool ended
        = runUntil([held] { return pellowmar::detail::contentWorkers()->activeThreadCount() <= held; });
    drainEvents();
    return ended;
}

} // namespace pellowmar::test
