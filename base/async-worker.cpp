#include "base/async-worker.h"

#include "base/thread-handoff.h"

#include <QThreadPool>

namespace pellowmar::detail {

void startOnWorker(std::function<void()> job)
{
    QThreadPool::globalInstance()->start(HandedOff(std::move(job)));
}

} // namespace pellowmar::detail
