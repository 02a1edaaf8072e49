// The signals that ask the process to end reach the event loop as a Qt
// signal, in the order they came. Once caught they stay caught: one that comes
// before anybody listens, or after the listener has gone (an app tearing down
// after its quit), never ends the process and waits for the next listener.
#include "platform/quit-signals.h"
#include "tests/support/async-test.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace pellowmar {
namespace {

// Listens and collects the signals as they arrive.
struct Listener {
    Listener()
    {
        QObject::connect(&watch, &QuitSignals::received, [this](int signal) { received.push_back(signal); });
    }
    bool heard(std::size_t count)
    {
        return test::runUntil([this, count] { return received.size() >= count; });
    }

    QuitSignals watch;
    std::vector<int> received;
};

TEST(QuitSignals, ReachTheEventLoopInOrderAndStayCaughtBeforeAndAfterAListener)
{
    test::coreApplication();
    // Caught before the event loop can listen, as a program's start does.
    QuitSignals::catchForLife();
    ::raise(SIGINT);
    {
        Listener first;
        ASSERT_TRUE(first.heard(1));
        for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGTERM})
            ::raise(signal);
        ASSERT_TRUE(first.heard(5));
        EXPECT_EQ(first.received, (std::vector<int> {SIGINT, SIGTERM, SIGINT, SIGHUP, SIGTERM}));
    }
    // Nobody listens: the process lives on, and the signals wait.
    ::raise(SIGTERM);
    ::raise(SIGHUP);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction current {};
        ::sigaction(signal, nullptr, &current);
        EXPECT_NE(current.sa_handler, SIG_DFL) << signal;
    }
    Listener next;
    ASSERT_TRUE(next.heard(2));
    EXPECT_EQ(next.received, (std::vector<int> {SIGTERM, SIGHUP}));
}

} // namespace
} // namespace pellowmar
