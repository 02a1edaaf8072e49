#include "base/async-worker.h"

#include "base/thread-handoff.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

namespace pellowmar {

namespace detail {

namespace {
std::atomic<WorkerStart> workerStart {nullptr};
}

void startOnWorker(std::function<void()> job, QThreadPool* pool)
{
    QThreadPool& target = pool ? *pool : *QThreadPool::globalInstance();
    if (const WorkerStart start = workerStart.load(std::memory_order_acquire))
        start(target, std::move(job));
    else
        target.start(HandedOff(std::move(job)));
}

WorkerStart replaceWorkerStartForTests(WorkerStart start)
{
    return workerStart.exchange(start, std::memory_order_acq_rel);
}

namespace {

// Made on first use and destroyed only by endContentWork once its jobs have
// ended: the destructor of a pool waits for the jobs it runs, and the
// process's end must not.
std::mutex poolLock;
QThreadPool* pool = nullptr;

} // namespace

// Every job may decode a picture, which holds up to a decode's bound: the
// process's worst case is that bound times the workers, so a machine of many
// cores has no more of them than this.
constexpr int mostContentWorkers = 8;

QThreadPool* contentWorkers()
{
    const std::lock_guard guard(poolLock);
    if (!pool) {
        pool = new QThreadPool;
        pool->setObjectName(QStringLiteral("content-workers"));
        pool->setMaxThreadCount(std::min(QThread::idealThreadCount(), mostContentWorkers));
    }
    return pool;
}

} // namespace detail

int contentWorkerCount()
{
    return detail::contentWorkers()->maxThreadCount();
}

void setWorkerIdleLife(std::chrono::milliseconds life)
{
    QThreadPool::globalInstance()->setExpiryTimeout(int(life.count()));
    detail::contentWorkers()->setExpiryTimeout(int(life.count()));
}

bool endContentWork(std::chrono::milliseconds grace)
{
    cancelAllWork();
    const std::lock_guard guard(detail::poolLock);
    if (!detail::pool)
        return true;
    if (!detail::pool->waitForDone(int(grace.count())))
        return false;
    delete std::exchange(detail::pool, nullptr);
    return true;
}

SerialWorker::SerialWorker()
    : pool_(std::make_unique<QThreadPool>())
{
    pool_->setMaxThreadCount(1);
}

SerialWorker::~SerialWorker() = default;

} // namespace pellowmar
