#include "base/async-worker.h"

#include "base/thread-handoff.h"

#include <QThreadPool>

namespace pellowmar {

namespace detail {

void startOnWorker(std::function<void()> job, QThreadPool* pool)
{
    (pool ? pool : QThreadPool::globalInstance())->start(HandedOff(std::move(job)));
}

} // namespace detail

SerialWorker::SerialWorker()
    : pool_(std::make_unique<QThreadPool>())
{
    pool_->setMaxThreadCount(1);
}

SerialWorker::~SerialWorker() = default;

} // namespace pellowmar
