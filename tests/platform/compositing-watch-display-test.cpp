// The compositing manager heard as it starts and stops on the test session's X
// server: xcompmgr started and ended twice. It runs where no manager runs (the
// transparency pass) and skips itself where one does.
#include "platform/x11-compositing-manager.h"
#include "platform/x11-compositing-watch.h"

#include "tests/support/eventually.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include <functional>
#include <vector>

namespace pellowmar {
namespace {

bool processUntil(const std::function<bool()>& ready)
{
    return test::eventually([&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return ready();
    });
}

TEST(X11CompositingWatch, hearsAManagerStartAndStopEachTime)
{
    static int argc = 1;
    static char name[] = "compositing-watch-display-test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    if (x11CompositingManagerRuns())
        GTEST_SKIP() << "a compositing manager runs: the transparency pass runs this without one";

    const auto watch = X11CompositingWatch::open();
    EXPECT_FALSE(watch->compositing());
    std::vector<bool> heard;
    QObject::connect(watch.get(), &X11CompositingWatch::compositingChanged, [&](bool on) { heard.push_back(on); });
    std::vector<bool> expected;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        QProcess manager;
        manager.start(QStringLiteral("xcompmgr"), {});
        ASSERT_TRUE(manager.waitForStarted(10000));
        expected.push_back(true);
        EXPECT_TRUE(processUntil([&] { return heard.size() == expected.size(); })) << "the start was not heard";
        EXPECT_TRUE(watch->compositing());
        manager.terminate();
        ASSERT_TRUE(manager.waitForFinished(10000));
        expected.push_back(false);
        EXPECT_TRUE(processUntil([&] { return heard.size() == expected.size(); })) << "the stop was not heard";
        EXPECT_FALSE(watch->compositing());
    }
    // Nothing more comes of it.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_EQ(heard, expected);
}

} // namespace
} // namespace pellowmar
