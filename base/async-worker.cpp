#include "base/async-worker.h"

#include <QThreadPool>

namespace pellowmar::detail {

void startOnWorker(std::function<void()> job)
{
    QThreadPool::globalInstance()->start(std::move(job));
}

} // namespace pellowmar::detail
