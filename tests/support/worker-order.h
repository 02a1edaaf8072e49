#pragma once
// Ordering a worker against the thread that awaits it by design, never by
// which thread is quicker. Header-only: include it only from test programs
// that link Qt (base links it).
#include "base/async-worker.h"
#include "base/thread-handoff.h"

#include <QThreadPool>

#include <functional>
#include <future>
#include <memory>

namespace pellowmar::test {

// While it lives, every job started for runOnWorker, runOnContentWorker or a
// SerialWorker runs on its pool's thread as usual, but the start returns only
// once the job has ended: the work is done, and its notification given,
// before the awaiting coroutine reaches its first wait. That is the order in
// which a worker is quicker than the thread that started it, made certain.
class WorkersEndBeforeTheAwait {
public:
    WorkersEndBeforeTheAwait()
        : previous_(pellowmar::detail::replaceWorkerStartForTests(&startAndAwaitEnd))
    {
    }
    ~WorkersEndBeforeTheAwait() { pellowmar::detail::replaceWorkerStartForTests(previous_); }
    WorkersEndBeforeTheAwait(const WorkersEndBeforeTheAwait&) = delete;
    WorkersEndBeforeTheAwait& operator=(const WorkersEndBeforeTheAwait&) = delete;

private:
    static void startAndAwaitEnd(QThreadPool& pool, std::function<void()> job)
    {
        auto ended = std::make_shared<std::promise<void>>();
        std::future<void> end = ended->get_future();
        pool.start(HandedOff([job = std::move(job), ended] {
            job();
            ended->set_value();
        }));
        end.wait();
    }

    pellowmar::detail::WorkerStart previous_;
};

} // namespace pellowmar::test
