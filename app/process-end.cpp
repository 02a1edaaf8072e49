#include "app/process-end.h"

#include "base/async-worker.h"
#include "base/work-cancellation.h"

#include <QThreadPool>
#include <QtGlobal>

#include <chrono>
#include <cstdio>

#include <unistd.h>

namespace pellowmar {

int finishProcess(int status)
{
    cancelAllWork();
    // The shared workers write state files and content to their end; what
    // they read and decode stops at its next piece.
    QThreadPool::globalInstance()->waitForDone();
    // Long enough for every job that asks its cancellation between pieces;
    // only one inside a single decoding call outlasts it.
    if (endContentWork(std::chrono::seconds(1)))
        return status;
    qInfo("ended while work on downloaded content was still busy");
    std::fflush(nullptr);
    ::_exit(status);
}

} // namespace pellowmar
