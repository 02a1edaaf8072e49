#include "app/single-instance.h"
#include "tests/support/async-test.h"
#include "tests/support/temp-dir.h"

#include <gtest/gtest.h>

#include <future>

namespace pellowmar {
namespace {

TEST(SingleInstance, ALaterStartForwardsItsLinksToTheFirst)
{
    test::coreApplication();
    test::TempDir folder;
    SingleInstance first(QString::fromStdString(folder.path().string()));
    ASSERT_TRUE(first.becomePrimary());
    QStringList received;
    QObject::connect(&first, &SingleInstance::received, [&received](const QStringList& messages) { received += messages; });

    SingleInstance second(QString::fromStdString(folder.path().string()));
    EXPECT_FALSE(second.becomePrimary());
    const QStringList links {"pellowmar://slot/3", "pellowmar://account/return?performer=mira"};
    // The forward blocks until the first instance answers, which needs this
    // thread's event loop.
    auto forwarded = std::async(std::launch::async, [&second, links] { return second.forward(forwardedMessages(links)); });
    ASSERT_TRUE(test::runUntil([&forwarded] {
        return forwarded.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }));
    EXPECT_TRUE(forwarded.get());
    test::runUntil([&received] { return !received.isEmpty(); });
    EXPECT_EQ(received, links);
}

TEST(SingleInstance, AStartWithoutLinksAsksToShowTheWindow)
{
    EXPECT_EQ(forwardedMessages({}), QStringList {"show"});
}

TEST(SingleInstance, NoInstanceToForwardToFailsInTime)
{
    test::coreApplication();
    test::TempDir folder;
    const SingleInstance lonely(QString::fromStdString(folder.path().string()));
    EXPECT_FALSE(lonely.forward({"show"}, 300));
}

TEST(SingleInstance, TheLockOfAnEndedInstanceIsTakenOver)
{
    test::coreApplication();
    test::TempDir folder;
    {
        SingleInstance ended(QString::fromStdString(folder.path().string()));
        ASSERT_TRUE(ended.becomePrimary());
    }
    SingleInstance next(QString::fromStdString(folder.path().string()));
    EXPECT_TRUE(next.becomePrimary());
}

} // namespace
} // namespace pellowmar
