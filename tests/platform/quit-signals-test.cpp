// The signals that ask the process to end reach the event loop as a Qt
// signal, in the order they came, and end the process again by default once
// nobody listens.
#include "platform/quit-signals.h"
#include "tests/support/async-test.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace pellowmar {
namespace {

bool handledByDefault(int signal)
{
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    return current.sa_handler == SIG_DFL;
}

TEST(QuitSignals, ReachTheEventLoopInOrderAndAreTheDefaultAgainOnceNobodyListens)
{
    test::coreApplication();
    std::vector<int> received;
    {
        QuitSignals watch;
        QObject::connect(&watch, &QuitSignals::received, [&received](int signal) { received.push_back(signal); });
        for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGTERM})
            ::raise(signal);
        ASSERT_TRUE(test::runUntil([&received] { return received.size() == 4; }));
        EXPECT_EQ(received, (std::vector<int> {SIGTERM, SIGINT, SIGHUP, SIGTERM}));
    }
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        EXPECT_TRUE(handledByDefault(signal)) << signal;
}

} // namespace
} // namespace pellowmar
