#pragma once
#include "base/async-cancellation.h"
#include "base/async-wakeup.h"
#include "base/work-cancellation.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

class QThreadPool;

namespace pellowmar {

namespace detail {

// Runs the job on `pool`, or on the process's worker thread pool without one.
void startOnWorker(std::function<void()> job, QThreadPool* pool = nullptr);

// How startOnWorker hands a job to its pool: the default starts it there and
// returns at once. Tests put a start of their own in its place to order a
// worker against the awaiting thread by design (a job that has ended before
// the awaiting coroutine reaches its first wait), never by which thread is
// quicker. Answers the start it replaces; null puts the default back.
using WorkerStart = void (*)(QThreadPool& pool, std::function<void()> job);
WorkerStart replaceWorkerStartForTests(WorkerStart start);

// The content workers' pool (see runOnContentWorker).
QThreadPool* contentWorkers();

template <class Work>
decltype(auto) invokeWork(Work& work, const CancellationToken& token)
{
    if constexpr (std::is_invocable_v<Work&, const CancellationToken&>)
        return work(token);
    else
        return work();
}

template <class Work>
using WorkResult = std::decay_t<decltype(invokeWork(std::declval<Work&>(), std::declval<const CancellationToken&>()))>;

template <class T>
struct WorkOutcome {
    std::optional<T> value;
    std::exception_ptr error;
};

template <>
struct WorkOutcome<void> {
    std::exception_ptr error;
};

} // namespace detail

namespace detail {

template <class Work, class Result>
QCoro::Task<Result> runOn(QThreadPool* pool, CancellationToken token, Work work)
{
    token.throwIfCancelled();
    // Shared with the worker, which may finish after this coroutine has gone on.
    auto outcome = std::make_shared<detail::WorkOutcome<Result>>();
    auto job = std::make_shared<Work>(std::move(work));
    Wakeup wakeup(token);
    detail::startOnWorker([outcome, job, token, notify = wakeup.notifier()] {
        const WorkCancellationScope scope(token);
        try {
            if constexpr (std::is_void_v<Result>)
                detail::invokeWork(*job, token);
            else
                outcome->value.emplace(detail::invokeWork(*job, token));
        } catch (...) {
            outcome->error = std::current_exception();
        }
        // The notification goes through the wakeup's lock, which orders the
        // writes above before the awaiting thread's reads below.
        notify();
    }, pool);
    co_await wakeup;
    token.throwIfCancelled();
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<Result>)
        co_return std::move(*outcome->value);
}

} // namespace detail

// Runs blocking work (files, hashing, decoding) on a worker thread and resumes
// the awaiting coroutine on its own thread with the result; an exception of the
// work is rethrown there. The work may take the token (`const
// CancellationToken&`) to stop early in long loops; the token is also the
// thread's current work cancellation while the work runs
// (base/work-cancellation.h), which parsers and decoders deep inside ask.
//
// Cancellation ends the wait at once with CancelledError; the work itself runs
// to its end and its result is dropped. The work therefore owns everything it
// touches: it is taken by value, and must capture by value too.
//
// Name the work before the co_await (`auto work = [...] {...};
// co_await runOnWorker(token, std::move(work));`): GCC 12 destroys a lambda
// temporary with non-trivial captures twice when it is written inside the
// co_await expression itself. The same holds for every lambda with captures
// anywhere in the statement of a co_await; tests/base/await-lambda-rule-test.cpp
// checks every product source for it.
template <class Work, class Result = detail::WorkResult<Work>>
QCoro::Task<Result> runOnWorker(CancellationToken token, Work work)
{
    return detail::runOn<Work, Result>(nullptr, std::move(token), std::move(work));
}

// runOnWorker for work on downloaded content: reading and parsing a content
// version's files, decoding its pictures and sprite sheets, checking a version
// before it is installed. A hostile file within every limit may keep such work
// busy for seconds, and the process's end does not wait for it: these threads
// are joined only once idle (endContentWork), and a process that ends while
// one is still busy ends without it. The work may therefore be left halfway at
// any moment: it writes nothing that the next start cannot tidy (a staging
// folder, a folder half removed), and whoever needs its writes finished runs
// them with runOnWorker instead.
template <class Work, class Result = detail::WorkResult<Work>>
QCoro::Task<Result> runOnContentWorker(CancellationToken token, Work work)
{
    return detail::runOn<Work, Result>(detail::contentWorkers(), std::move(token), std::move(work));
}

// How many jobs of runOnContentWorker run at once (one a core, at most 8);
// the others wait for a free worker.
int contentWorkerCount();

// How long an idle thread of runOnWorker and runOnContentWorker lives before
// it ends (half a minute unless set). A program whose work comes in rare
// bursts sets it short, before its first job, so that between bursts it holds
// no threads with their stacks and the allocator's caches of them.
void setWorkerIdleLife(std::chrono::milliseconds life);

// For the process's end, once nothing starts new work: cancels all work
// (cancelAllWork), waits up to `grace` for the content workers' jobs to notice
// and end, and answers whether they all did; their threads are then gone. A
// false answer leaves a job running that the process must not wait for.
bool endContentWork(std::chrono::milliseconds grace);

// A worker thread of its own whose jobs run one at a time, in the order they
// were started, for the steps on one resource that must not interleave (a
// read, a change and a write back of the same items). `run` is runOnWorker
// on that thread, with the same rules.
class SerialWorker {
public:
    SerialWorker();
    // Waits for the job that runs and those still waiting: cancel their tokens
    // first.
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    template <class Work, class Result = detail::WorkResult<Work>>
    QCoro::Task<Result> run(CancellationToken token, Work work)
    {
        return detail::runOn<Work, Result>(pool_.get(), std::move(token), std::move(work));
    }

private:
    std::unique_ptr<QThreadPool> pool_;
};

} // namespace pellowmar
