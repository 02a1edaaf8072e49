// A program that used TLS on a thread of Qt's network access ends cleanly
// however late that thread finishes with the crypto library: the child's
// threads are made to end their use of it after the program's exit handlers.
#include "tests/support/child-processes.h"

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

TEST(CryptoLibraryExit, AProgramEndsCleanlyWhileItsNetworkThreadStillEndsItsTlsUse)
{
    test::ChildProcesses child(QStringLiteral(PELLOWMAR_TLS_CLIENT_CHILD));
    child.environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(PELLOWMAR_LATE_CRYPTO_THREAD_END));
    for (int run = 0; run < 3; ++run) {
        const test::ChildProcesses::Outcome outcome = child.run({});
        EXPECT_EQ(outcome.status, 0) << outcome.err.toStdString();
    }
}

} // namespace
} // namespace pellowmar
