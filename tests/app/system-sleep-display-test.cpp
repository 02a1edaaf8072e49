// The running app on the test's X session pauses its stage while the X server
// has blanked the screens, and goes on when the screens come back: the
// server's own screen saver, forced on and off with xset as its idle time or
// power saving would. The app runs on the demo content served on this machine
// (see demo-delegate.h).
#include "app/pellowmar-delegate.h"
#include "model/pellowmar-model.h"
#include "stage/stage-player.h"
#include "tests/app/demo-delegate.h"
#include "tests/support/async-test.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>

namespace pellowmar {
namespace {

bool xset(const char* action)
{
    QProcess process;
    process.start(QStringLiteral("xset"), {QStringLiteral("s"), QString::fromLatin1(action)});
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

TEST(SystemSleepDisplay, TheServersBlankingPausesTheStageUntilTheScreensComeBack)
{
    static int argc = 1;
    static char name[] = "system-sleep-display-test";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    test::DemoHome home;
    if (!home.ready())
        GTEST_SKIP() << "no published demo content (PELLOWMAR_DEMO_CONTENT)";
    ASSERT_TRUE(xset("reset"));

    test::DemoDelegate running(home);
    running.launch(false, true);
    PellowmarModel* model = running.delegate->model();
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(model->desktop().isSystemActive());

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(xset("activate"));
        EXPECT_TRUE(test::runUntil([&] { return !model->desktop().isSystemActive(); }, std::chrono::seconds(10)))
            << "the blanked screens were not noticed";
        ASSERT_TRUE(xset("reset"));
        EXPECT_TRUE(test::runUntil([&] { return model->desktop().isSystemActive(); }, std::chrono::seconds(10)))
            << "the screens' return was not noticed";
    }
    (void)application;
}

} // namespace
} // namespace pellowmar
