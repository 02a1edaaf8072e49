#include "base/async-cancellation.h"
#include "base/async-flow.h"
#include "base/async-sleep.h"
#include "base/async-wakeup.h"
#include "base/async-worker.h"
#include "base/json.h"
#include "base/work-cancellation.h"
#include "tests/support/async-test.h"
#include "tests/support/worker-order.h"

#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <ostream>
#include <string>
#include <thread>

using namespace pellowmar;
using namespace std::chrono_literals;
using pellowmar::test::drainEvents;
using pellowmar::test::runTask;

namespace {

// Joins the worker threads and delivers what they posted, so that a test ends
// with nothing of it still running.
void settleWorkers()
{
    QThreadPool::globalInstance()->waitForDone();
    drainEvents();
}

} // namespace

TEST(AsyncCancellation, CallbacksRunOnceWhileRegistered)
{
    CancellationSource source;
    const CancellationToken token = source.token();
    int early = 0;
    int dropped = 0;
    auto kept = token.onCancel([&] { ++early; });
    {
        auto gone = token.onCancel([&] { ++dropped; });
    }
    EXPECT_FALSE(token.isCancelled());
    EXPECT_NO_THROW(token.throwIfCancelled());

    source.cancel();
    source.cancel();
    EXPECT_TRUE(token.isCancelled());
    EXPECT_THROW(token.throwIfCancelled(), CancelledError);
    EXPECT_EQ(early, 1);
    EXPECT_EQ(dropped, 0);

    int late = 0;
    auto after = token.onCancel([&] { ++late; });
    EXPECT_EQ(late, 1) << "a callback registered after the cancellation runs at once";

    EXPECT_FALSE(CancellationToken().isCancelled()) << "a default token is never cancelled";
}

struct SleepCase {
    const char* name;
    enum class Cancel { never, before, fromMainThread, fromOtherThread } cancel;
    std::chrono::milliseconds duration;
    bool expectCancelled;
};

void PrintTo(const SleepCase& c, std::ostream* out)
{
    *out << c.name;
}

class AsyncSleep : public testing::TestWithParam<SleepCase> { };

TEST_P(AsyncSleep, EndsWhenTheTimeIsUpOrAtOnceOnCancellation)
{
    const SleepCase& c = GetParam();
    test::coreApplication();
    CancellationSource source;
    std::thread canceller;
    switch (c.cancel) {
    case SleepCase::Cancel::never:
        break;
    case SleepCase::Cancel::before:
        source.cancel();
        break;
    case SleepCase::Cancel::fromMainThread:
        QTimer::singleShot(0, [&] { source.cancel(); });
        break;
    case SleepCase::Cancel::fromOtherThread:
        QTimer::singleShot(0, [&] { canceller = std::thread([&] { source.cancel(); }); });
        break;
    }
    // The long sleeps only end within the test's guard when the cancellation
    // wakes them.
    bool cancelled = false;
    try {
        runTask(sleepFor(source.token(), c.duration));
    } catch (const CancelledError&) {
        cancelled = true;
    }
    if (canceller.joinable())
        canceller.join();
    EXPECT_EQ(cancelled, c.expectCancelled);
}

INSTANTIATE_TEST_SUITE_P(Cases, AsyncSleep,
    testing::Values(SleepCase { "NotCancelled", SleepCase::Cancel::never, 5ms, false },
        SleepCase { "CancelledBefore", SleepCase::Cancel::before, 1h, true },
        SleepCase { "CancelledOnTheMainThread", SleepCase::Cancel::fromMainThread, 1h, true },
        SleepCase { "CancelledOnAnotherThread", SleepCase::Cancel::fromOtherThread, 1h, true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AsyncSleepLifetime, DestroyingTheSourceDoesNotEndOrBreakTheSleep)
{
    test::coreApplication();
    auto source = std::make_unique<CancellationSource>();
    auto task = sleepFor(source->token(), 20ms);
    source.reset();
    EXPECT_NO_THROW(runTask(std::move(task)));
}

enum class Event { notify, notifyFromWorker, timeout, cancel, signal, deleteSender };

struct WakeCase {
    const char* name;
    Event event;
    WakeReason expected;
};

void PrintTo(const WakeCase& c, std::ostream* out)
{
    *out << c.name;
}

class AsyncWakeup : public testing::TestWithParam<WakeCase> { };

QCoro::Task<WakeReason> waitForEvent(Event event)
{
    CancellationSource source;
    auto sender = std::make_unique<QObject>();
    Wakeup wakeup(source.token());
    wakeup.setTimeout(event == Event::timeout ? 1ms : std::chrono::milliseconds(1h));
    wakeup.wakeOn(sender.get(), &QObject::objectNameChanged);
    const auto notify = wakeup.notifier();
    switch (event) {
    case Event::notify:
        QTimer::singleShot(0, [notify] { notify(); });
        break;
    case Event::notifyFromWorker:
        detail::startOnWorker([notify] { notify(); });
        break;
    case Event::timeout:
        break;
    case Event::cancel:
        QTimer::singleShot(0, [&source] { source.cancel(); });
        break;
    case Event::signal:
        QTimer::singleShot(0, sender.get(), [&sender] { sender->setObjectName("fired"); });
        break;
    case Event::deleteSender:
        QTimer::singleShot(0, [&sender] { sender.reset(); });
        break;
    }
    const WakeReason reason = co_await wakeup;
    // Whatever comes after the first event no longer counts.
    EXPECT_FALSE(notify());
    source.cancel();
    EXPECT_EQ(wakeup.reason(), reason);
    co_return reason;
}

TEST_P(AsyncWakeup, EndsWithTheFirstEvent)
{
    test::coreApplication();
    EXPECT_EQ(runTask(waitForEvent(GetParam().event)), GetParam().expected);
    settleWorkers();
}

INSTANTIATE_TEST_SUITE_P(Cases, AsyncWakeup,
    testing::Values(WakeCase { "Notified", Event::notify, WakeReason::notified },
        WakeCase { "NotifiedFromAWorker", Event::notifyFromWorker, WakeReason::notified },
        WakeCase { "TimedOut", Event::timeout, WakeReason::timedOut },
        WakeCase { "Cancelled", Event::cancel, WakeReason::cancelled },
        WakeCase { "Signalled", Event::signal, WakeReason::notified },
        WakeCase { "SenderDeleted", Event::deleteSender, WakeReason::senderGone }),
    [](const auto& info) { return std::string(info.param.name); });

// A wait that is over before the co_await (notified, or its token cancelled
// already) still goes on from the event loop: the code after the co_await
// never runs inside the call that awaited.
enum class OverBefore { notified, cancelledBeforeTheWakeup, cancelledBeforeTheAwait };

struct OverCase {
    const char* name;
    OverBefore over;
    WakeReason expected;
};

void PrintTo(const OverCase& c, std::ostream* out)
{
    *out << c.name;
}

class AsyncWakeupOverBefore : public testing::TestWithParam<OverCase> { };

QCoro::Task<WakeReason> waitOverBefore(OverBefore over, std::optional<Wakeup::Notifier>* keep, bool* wentOn)
{
    CancellationSource source;
    if (over == OverBefore::cancelledBeforeTheWakeup)
        source.cancel();
    Wakeup wakeup(source.token());
    keep->emplace(wakeup.notifier());
    if (over == OverBefore::notified) {
        EXPECT_TRUE((**keep)());
    }
    if (over == OverBefore::cancelledBeforeTheAwait)
        source.cancel();
    const WakeReason reason = co_await wakeup;
    *wentOn = true;
    co_return reason;
}

TEST_P(AsyncWakeupOverBefore, GoesOnFromTheEventLoopOnly)
{
    test::coreApplication();
    std::optional<Wakeup::Notifier> late;
    bool wentOn = false;
    auto task = waitOverBefore(GetParam().over, &late, &wentOn);
    EXPECT_FALSE(wentOn) << "went on inside the call that awaited";
    EXPECT_FALSE(task.isReady());
    EXPECT_EQ(runTask(std::move(task)), GetParam().expected);
    EXPECT_TRUE(wentOn);
    ASSERT_TRUE(late);
    EXPECT_FALSE((*late)()) << "the wakeup is gone";
}

INSTANTIATE_TEST_SUITE_P(Cases, AsyncWakeupOverBefore,
    testing::Values(OverCase { "Notified", OverBefore::notified, WakeReason::notified },
        OverCase { "CancelledBeforeTheWakeup", OverBefore::cancelledBeforeTheWakeup, WakeReason::cancelled },
        OverCase { "CancelledBeforeTheAwait", OverBefore::cancelledBeforeTheAwait, WakeReason::cancelled }),
    [](const auto& info) { return std::string(info.param.name); });

// Work that has ended on its worker before the awaiting coroutine reaches its
// first wait (forced: the start returns once the job has ended) still hands
// its result over from the event loop, never inside the call that started it.
TEST(AsyncWorker, WorkEndedBeforeTheFirstWaitGoesOnFromTheEventLoop)
{
    test::coreApplication();
    QThread* const mainThread = QThread::currentThread();
    auto ranOn = std::make_shared<std::atomic<QThread*>>(nullptr);
    bool wentOn = false;
    auto flow = [](QThread* awaiting, std::shared_ptr<std::atomic<QThread*>> ranOn,
                    bool* wentOn) -> QCoro::Task<int> {
        auto work = [ranOn] {
            ranOn->store(QThread::currentThread());
            return 7;
        };
        const int value = co_await runOnContentWorker(CancellationToken(), std::move(work));
        EXPECT_EQ(QThread::currentThread(), awaiting);
        *wentOn = true;
        co_return value;
    };
    std::optional<QCoro::Task<int>> task;
    {
        const test::WorkersEndBeforeTheAwait ordered;
        task.emplace(flow(mainThread, ranOn, &wentOn));
    }
    ASSERT_NE(ranOn->load(), nullptr) << "the work had not ended before the first wait";
    EXPECT_NE(ranOn->load(), mainThread);
    EXPECT_FALSE(wentOn) << "went on inside the call that started the flow";
    EXPECT_EQ(runTask(std::move(*task)), 7);
    EXPECT_TRUE(wentOn);
}

TEST(AsyncWorker, ResultComesBackOnTheAwaitingThread)
{
    test::coreApplication();
    QThread* const mainThread = QThread::currentThread();
    auto flow = [](QThread* awaiting) -> QCoro::Task<std::string> {
        const auto [text, ranElsewhere] = co_await runOnWorker(CancellationToken(), [awaiting] {
            return std::pair(std::string("decoded"), QThread::currentThread() != awaiting);
        });
        EXPECT_TRUE(ranElsewhere);
        EXPECT_EQ(QThread::currentThread(), awaiting);
        co_return text;
    };
    EXPECT_EQ(runTask(flow(mainThread)), "decoded");

    auto failing = runOnWorker(CancellationToken(), []() -> int { throw std::runtime_error("unreadable"); });
    EXPECT_THROW(runTask(std::move(failing)), std::runtime_error);
    settleWorkers();
}

TEST(AsyncWorker, CancellationEndsTheWaitAndTheLateResultIsDropped)
{
    test::coreApplication();
    CancellationSource source;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto sawCancellation = std::make_shared<std::atomic<bool>>(false);
    auto task = runOnWorker(source.token(), [released, sawCancellation](const CancellationToken& token) {
        released.wait();
        sawCancellation->store(token.isCancelled());
        return 7;
    });
    QTimer::singleShot(0, [&] { source.cancel(); });
    // The work is still blocked here: only the cancellation can end the wait.
    EXPECT_THROW(runTask(std::move(task)), CancelledError);
    release.set_value();
    settleWorkers();
    EXPECT_TRUE(sawCancellation->load());

    auto refused = runOnWorker(source.token(), [] { return 1; });
    EXPECT_THROW(runTask(std::move(refused)), CancelledError) << "a cancelled token starts no work";
}

TEST(AsyncFlow, StartingAFlowSupersedesTheOneBefore)
{
    FlowSlot slot;
    EXPECT_FALSE(slot.isRunning());
    const Flow first = slot.start();
    EXPECT_TRUE(slot.isCurrent(first));
    const Flow second = slot.start();
    EXPECT_TRUE(first.token.isCancelled());
    EXPECT_FALSE(second.token.isCancelled());
    EXPECT_FALSE(slot.isCurrent(first));
    EXPECT_TRUE(slot.isCurrent(second));
    EXPECT_THROW(slot.ensureCurrent(first), CancelledError);
    EXPECT_NO_THROW(slot.ensureCurrent(second));

    slot.finish(first);
    EXPECT_TRUE(slot.isCurrent(second)) << "a stale flow finishing changes nothing";

    FlowSlot other;
    const Flow elsewhere = other.start();
    EXPECT_NE(elsewhere.id, second.id);
    EXPECT_FALSE(slot.isCurrent(elsewhere));

    slot.finish(second);
    EXPECT_FALSE(slot.isRunning());
    EXPECT_FALSE(second.token.isCancelled()) << "finishing is not cancelling";
    EXPECT_THROW(slot.ensureCurrent(second), CancelledError);

    const Flow third = slot.start();
    slot.cancel();
    EXPECT_TRUE(third.token.isCancelled());
    EXPECT_FALSE(slot.isCurrent(third));
    EXPECT_FALSE(slot.isCurrent(Flow {}));
}

// An owner of a flow, written the way every model flow is: the member
// coroutine takes its inputs by value, holds a guard on `this` across every
// suspension and checks that its flow is still current before it applies a
// result.
class Loader : public QObject {
public:
    int shown = 0;

    QCoro::Task<bool> load(int value, std::shared_future<void> ready)
    {
        const Flow flow = flows_.start();
        QPointer<Loader> guard(this);
        auto work = [value, ready] {
            ready.wait();
            return value;
        };
        const int loaded = co_await runOnWorker(flow.token, std::move(work));
        if (!guard)
            co_return false;
        flows_.ensureCurrent(flow);
        shown = loaded;
        flows_.finish(flow);
        co_return true;
    }

    QCoro::Task<bool> showLater(int value, std::chrono::milliseconds delay)
    {
        const Flow flow = flows_.start();
        QPointer<Loader> guard(this);
        co_await sleepFor(flow.token, delay);
        if (!guard)
            co_return false;
        shown = value;
        co_return true;
    }

private:
    FlowSlot flows_;
};

TEST(AsyncFlow, AStaleResultIsDroppedAndTheNewerOneShown)
{
    test::coreApplication();
    Loader loader;
    std::promise<void> slowReady;
    std::promise<void> fastReady;
    fastReady.set_value();
    auto slow = loader.load(1, slowReady.get_future().share());
    auto fast = loader.load(2, fastReady.get_future().share());
    EXPECT_TRUE(runTask(std::move(fast)));
    EXPECT_THROW(runTask(std::move(slow)), CancelledError);
    slowReady.set_value();
    settleWorkers();
    EXPECT_EQ(loader.shown, 2);
}

TEST(AsyncLifetime, AMemberCoroutineOutlivingItsObjectTouchesNothing)
{
    test::coreApplication();
    auto sleeper = std::make_unique<Loader>();
    auto loader = std::make_unique<Loader>();
    auto sleeping = sleeper->showLater(5, 10ms);
    std::promise<void> ready;
    auto waiting = loader->load(6, ready.get_future().share());
    // Deleted while both coroutines are suspended; each guard stops its
    // coroutine before it touches the object.
    sleeper.reset();
    loader.reset();
    ready.set_value();
    EXPECT_FALSE(runTask(std::move(sleeping)));
    EXPECT_FALSE(runTask(std::move(waiting)));
    settleWorkers();
}

// Each content worker may hold a picture's decode at once, up to 64 MiB: no
// more than eight of them keep the process within 600 MB, however many cores
// the machine has.
TEST(ContentWorker, RunsAtMostEightJobsAtOnce)
{
    EXPECT_GE(contentWorkerCount(), 1);
    EXPECT_LE(contentWorkerCount(), 8);
}

// Work on downloaded content runs on threads of its own, its token the
// thread's work cancellation: a parse deep inside it stops between its pieces
// once the job is cancelled, where the same parse outside any job runs on.
TEST(ContentWorker, AParseInsideACancelledJobStops)
{
    test::coreApplication();
    std::string text = "[";
    for (int i = 0; i < 100000; ++i)
        text += "1,";
    text += "1]";
    auto outcome = std::make_shared<std::atomic<int>>(0); // 1: parsed, 2: cancelled
    CancellationSource source;
    auto job = [text, outcome](const CancellationToken& token) {
        // The job parses once it was cancelled, whenever that comes.
        for (int waited = 0; waited < 30000 && !token.isCancelled(); ++waited)
            std::this_thread::sleep_for(1ms);
        try {
            parseJson(text);
            outcome->store(1);
        } catch (const CancelledError&) {
            outcome->store(2);
        }
        return 0;
    };
    auto task = runOnContentWorker(source.token(), std::move(job));
    QTimer::singleShot(0, [&] { source.cancel(); });
    EXPECT_THROW(runTask(std::move(task)), CancelledError);
    ASSERT_TRUE(test::runUntil([&] { return outcome->load() != 0; }));
    EXPECT_EQ(outcome->load(), 2);
    EXPECT_EQ(parseJson(text).size(), 100001u);
}

// The process's end cancels every job at once and waits for the content
// workers only as long as it says: a job that asks its cancellation ends, one
// inside a single long step is left running. Last in this program, since
// nothing asks again once all work is cancelled.
TEST(ContentWorker, TheProcessEndCancelsEveryJobAndWaitsOnlyAsLongAsItSays)
{
    test::coreApplication();
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto asked = std::make_shared<std::atomic<bool>>(false);
    auto stuck = [release] {
        for (int waited = 0; waited < 30000 && !release->load(); ++waited)
            std::this_thread::sleep_for(1ms);
        return 0;
    };
    auto asking = [asked] {
        for (int waited = 0; waited < 30000 && !workCancelled(); ++waited)
            std::this_thread::sleep_for(1ms);
        asked->store(workCancelled());
        return 0;
    };
    auto stuckTask = runOnContentWorker(CancellationToken(), std::move(stuck));
    auto askingTask = runOnContentWorker(CancellationToken(), std::move(asking));
    EXPECT_FALSE(endContentWork(200ms));
    EXPECT_TRUE(test::runUntil([&] { return asked->load(); }));
    release->store(true);
    EXPECT_TRUE(endContentWork(30s));
}
