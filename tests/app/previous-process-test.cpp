/*
 * Checks that waitForProcessToEnd, given a process id and a sleep callback, keeps calling the
 * callback until the process is gone. The first test passes a real timed sleep; the others pass a
 * callback that counts its calls and returns at once, so the count shows how often the wait looked
 * again.
 */
#include "app/previous-process.h"
#include "base/async-sleep.h"
#include "tests/support/async-test.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>

#include <unistd.h>

namespace pellowmar {
namespace {

TEST(PreviousProcess, TheWaitEndsSoonAfterTheProcessExits)
{
    test::coreApplication();
    QProcess child;
    child.start(QStringLiteral("sleep"), {QStringLiteral("1")});
    ASSERT_TRUE(child.waitForStarted());
    const auto pid = static_cast<std::int32_t>(child.processId());
    // The child is reaped as soon as it ends, so the check sees it gone.
    QElapsedTimer elapsed;
    elapsed.start();
    // The real sleep, with a fresh cancellation token, makes the wait last about as long as the
    // child's one second, hence the bounds of 900 and 3000 ms.
    test::runTask(waitForProcessToEnd(pid, [](std::chrono::milliseconds duration) {
        return sleepFor(CancellationToken(), duration);
    }));
    EXPECT_GE(elapsed.elapsed(), 900);
    EXPECT_LT(elapsed.elapsed(), 3000);
}

TEST(PreviousProcess, ALivingProcessIsGivenUpAfterThreeHundredSleeps)
{
    test::coreApplication();
    int sleeps = 0;
    // This test's own process never ends while the wait runs. The counting sleep returns at once,
    // so 300 looks, each asking for 100 ms, pass without delay before PreviousProcessError is
    // thrown.
    EXPECT_THROW(test::runTask(waitForProcessToEnd(static_cast<std::int32_t>(::getpid()),
                     [&sleeps](std::chrono::milliseconds duration) -> QCoro::Task<> {
                         EXPECT_EQ(duration, std::chrono::milliseconds(100));
                         ++sleeps;
                         co_return;
                     })),
        PreviousProcessError);
    EXPECT_EQ(sleeps, 300);
}

TEST(PreviousProcess, AProcessThatIsGoneNeedsNoSleep)
{
    test::coreApplication();
    QProcess child;
    child.start(QStringLiteral("true"), {});
    ASSERT_TRUE(child.waitForStarted());
    const auto pid = static_cast<std::int32_t>(child.processId());
    // waitForFinished reaps the child, so the id names no process when the wait begins.
    ASSERT_TRUE(child.waitForFinished());
    int sleeps = 0;
    test::runTask(waitForProcessToEnd(pid,
        [&sleeps](std::chrono::milliseconds) -> QCoro::Task<> {
            ++sleeps;
            co_return;
        }));
    EXPECT_EQ(sleeps, 0);
}

} // namespace
} // namespace pellowmar
