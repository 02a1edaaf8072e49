#pragma once
// The cancellation of the work a thread runs, for long work deep inside calls
// that take no token: a JSON parse, a decoder's loop over rows. Whoever runs a
// job on a thread of its own makes the job's token the thread's current one
// for the job's time (runOnWorker does for each of its jobs), and the long
// work asks between its pieces. Work outside such a scope, on the main thread
// for one, is never cancelled this way.
//
// The process's end cancels all of it at once (cancelAllWork): nobody wants
// what a parse or a decode still running then would give, and a process that
// ends must not wait for it.
#include "base/async-cancellation.h"

namespace pellowmar {

class WorkCancellationScope {
public:
    explicit WorkCancellationScope(CancellationToken token);
    ~WorkCancellationScope();
    WorkCancellationScope(const WorkCancellationScope&) = delete;
    WorkCancellationScope& operator=(const WorkCancellationScope&) = delete;

private:
    CancellationToken token_;
    const CancellationToken* previous_;
};

// Whether the job this thread runs inside a scope was cancelled, or all work
// was. False outside every scope.
bool workCancelled();
// Throws CancelledError when workCancelled().
void throwIfWorkCancelled();

// The token of the scope this thread runs in; a default one, never
// cancelled, outside every scope. For a job that hands its work to threads
// of its own, each of which runs it in a scope of this token.
CancellationToken currentWorkToken();

// Every job inside a scope, running or still to come, counts as cancelled
// from now on. For the process's end; cannot be undone.
void cancelAllWork();

} // namespace pellowmar
