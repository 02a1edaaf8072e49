/*
 * Checks that ContentTransfers lets in one holder at a time and hands the gate to waiters in the
 * order they arrived. Waiters can be coroutines that use enter() or worker threads that use
 * enterBlocking(). Each caller enters, takes a Hold, records itself in a shared GateLog and sleeps
 * briefly while holding, so an overlapping entry or a caller that overtakes shows up in the log.
 * Most tests take the gate first with runTask(gate.enter()), queue callers behind it, then call
 * leave() and run the callers to completion.
 */
#include "base/async-sleep.h"
#include "content-store/content-transfers.h"
#include "tests/support/async-test.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace pellowmar;
using namespace std::chrono_literals;
using pellowmar::test::runTask;

namespace {

// Who held the gate, in order, and a check that nobody held it at the same time
// as anybody else.
class GateLog {
public:
    void arrive(int caller)
    {
        // fetch_add returns the count from before this caller, so any nonzero value means another
        // caller arrived and has not yet departed.
        EXPECT_EQ(inside_.fetch_add(1), 0) << "caller " << caller << " entered while the gate was held";
        std::lock_guard lock(mutex_);
        order_.push_back(caller);
    }
    // Both operations call this before their Hold goes out of scope, so the count drops while the
    // gate is still held.
    void depart() { inside_.fetch_sub(1); }
    std::vector<int> order() const
    {
        std::lock_guard lock(mutex_);
        return order_;
    }

private:
    std::atomic<int> inside_ { 0 };
    mutable std::mutex mutex_;
    std::vector<int> order_;
};

// One content operation from a coroutine: it suspends while it holds the gate,
// which gives any caller that could overtake a chance to.
QCoro::Task<> operation(ContentTransfers* gate, int caller, std::shared_ptr<GateLog> log)
{
    co_await gate->enter();
    ContentTransfers::Hold hold(*gate);
    log->arrive(caller);
    co_await sleepFor(CancellationToken(), 1ms);
    log->depart();
}

// The same from a worker thread, which blocks instead.
void blockingOperation(ContentTransfers* gate, int caller, std::shared_ptr<GateLog> log)
{
    gate->enterBlocking();
    ContentTransfers::Hold hold(*gate);
    log->arrive(caller);
    std::this_thread::sleep_for(1ms);
    log->depart();
}

// Spins until the gate reports at least `count` waiters, so the next caller starts only after the
// previous one is in line; that fixes the arrival order the test later checks.
void waitUntilQueued(const ContentTransfers& gate, std::size_t count)
{
    while (gate.waitingCount() < count)
        std::this_thread::yield();
}

// Awaits the tasks in vector order; the gate decides who enters first, not this order.
QCoro::Task<> all(std::vector<QCoro::Task<>> tasks)
{
    for (auto& task : tasks)
        co_await std::move(task);
}

} // namespace

TEST(ContentTransfers, CoroutinesEnterOneAtATimeInArrivalOrder)
{
    test::coreApplication();
    ContentTransfers gate;
    auto log = std::make_shared<GateLog>();
    runTask(gate.enter());
    EXPECT_TRUE(gate.isHeld());

    std::vector<QCoro::Task<>> callers;
    for (int caller = 1; caller <= 3; ++caller)
        callers.push_back(operation(&gate, caller, log));
    // Each operation has run up to its co_await on enter() and suspended there, which is why the
    // log is still empty.
    EXPECT_TRUE(log->order().empty()) << "nobody enters while the gate is held";
    gate.leave();
    runTask(all(std::move(callers)));

    EXPECT_EQ(log->order(), (std::vector<int> { 1, 2, 3 }));
    EXPECT_FALSE(gate.isHeld());
}

TEST(ContentTransfers, ANewcomerDoesNotOvertakeTheWaiterBeingHandedTheGate)
{
    test::coreApplication();
    ContentTransfers gate;
    auto log = std::make_shared<GateLog>();
    runTask(gate.enter());
    auto waiter = operation(&gate, 1, log);
    gate.leave();
    // The waiter holds the gate now, though its resumption has not run yet.
    EXPECT_TRUE(gate.isHeld());
    auto newcomer = operation(&gate, 2, log);
    std::vector<QCoro::Task<>> both;
    both.push_back(std::move(newcomer));
    both.push_back(std::move(waiter));
    // The newcomer is awaited first, yet it must enter second, because leave() already gave the
    // gate to the waiter.
    runTask(all(std::move(both)));
    EXPECT_EQ(log->order(), (std::vector<int> { 1, 2 }));
    EXPECT_FALSE(gate.isHeld());
}

TEST(ContentTransfers, WorkerThreadsAndCoroutinesShareOneQueue)
{
    test::coreApplication();
    ContentTransfers gate;
    auto log = std::make_shared<GateLog>();
    runTask(gate.enter());

    // Each waitUntilQueued makes caller n queue before caller n + 1 starts, so the arrival order
    // is 1, 2, 3 across threads and coroutines.
    std::thread first(blockingOperation, &gate, 1, log);
    waitUntilQueued(gate, 1);
    auto second = operation(&gate, 2, log);
    waitUntilQueued(gate, 2);
    std::thread third(blockingOperation, &gate, 3, log);
    waitUntilQueued(gate, 3);

    gate.leave();
    runTask(std::move(second));
    first.join();
    third.join();
    EXPECT_EQ(log->order(), (std::vector<int> { 1, 2, 3 }));
    EXPECT_FALSE(gate.isHeld());
}

TEST(ContentTransfers, ManyRacingCallersAllPassOneAtATime)
{
    test::coreApplication();
    ContentTransfers gate;
    auto log = std::make_shared<GateLog>();
    constexpr int perKind = 8;
    std::vector<std::thread> workers;
    std::vector<QCoro::Task<>> coroutines;
    for (int i = 0; i < perKind; ++i) {
        workers.emplace_back(blockingOperation, &gate, 100 + i, log);
        coroutines.push_back(operation(&gate, i, log));
    }
    runTask(all(std::move(coroutines)));
    for (auto& worker : workers)
        worker.join();
    // With no arrival order fixed, only the total of 2 * 8 = 16 entries is checked; any overlap is
    // already caught inside GateLog::arrive.
    EXPECT_EQ(log->order().size(), std::size_t(2 * perKind));
    EXPECT_FALSE(gate.isHeld());
    // Every one of the 16 callers has left the queue.
    EXPECT_EQ(gate.waitingCount(), 0u);
}
