#pragma once
// Running coroutines in tests: a Qt event loop for the test program and a way to
// drive one task to its end. Header-only, so that the shared test-support library
// stays free of Qt; include it only from test programs that link Qt and QCoro.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace pellowmar::test {

// The program's QCoreApplication, created on first use and kept to the end.
inline QCoreApplication& coreApplication()
{
    if (auto* existing = QCoreApplication::instance())
        return *existing;
    static int argc = 1;
    static char name[] = "pellowmar-test";
    static char* argv[] = { name, nullptr };
    return *new QCoreApplication(argc, argv);
}

namespace detail {
template <class T>
struct TaskRun {
    QEventLoop loop;
    bool done = false;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value {};
    std::exception_ptr error;
};

template <class T>
QCoro::Task<> driveTask(QCoro::Task<T> task, std::shared_ptr<TaskRun<T>> run)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            run->value.emplace(co_await std::move(task));
    } catch (...) {
        run->error = std::current_exception();
    }
    run->done = true;
    run->loop.quit();
}
} // namespace detail

// Runs the event loop until the task has finished and returns its result or
// rethrows its exception. `limit` is a guard against a hanging test, not a
// measurement: a task still running then fails the test with an exception.
template <class T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    coreApplication();
    auto run = std::make_shared<detail::TaskRun<T>>();
    auto driver = detail::driveTask(std::move(task), run);
    if (!run->done) {
        QTimer::singleShot(limit, &run->loop, &QEventLoop::quit);
        run->loop.exec();
    }
    if (!run->done)
        throw std::runtime_error("the task did not finish");
    if (run->error)
        std::rethrow_exception(run->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*run->value);
}

// Delivers the events posted so far, including those posted while delivering.
inline void drainEvents()
{
    coreApplication();
    for (int round = 0; round < 10; ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Runs the event loop until `ready` holds; false when `limit` passes first. The
// limit only bounds a broken run.
template <class Predicate>
bool runUntil(Predicate ready, std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    coreApplication();
    if (ready())
        return true;
    // A real event loop rather than processEvents(): deferred deletions and the
    // network's queued work only run inside one.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (ready())
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    loop.exec();
    return ready();
}

// Runs the event loop until a 10 ms timer has fired `count` times, which it
// does only while the main thread is free; false when `limit` passes first.
inline bool timersFire(int count, std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    coreApplication();
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    return runUntil([&ticks, count] { return ticks >= count; }, limit);
}

// Runs the event loop for `duration`, delivering timers that fall due.
inline void runFor(std::chrono::milliseconds duration)
{
    coreApplication();
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace pellowmar::test
