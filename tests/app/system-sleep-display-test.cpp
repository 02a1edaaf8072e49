// The running app on the test's X session pauses its stage while the X server
// has blanked the screens, and goes on when the screens come back: the
// server's own screen saver, forced on and off with xset as its idle time or
// power saving would. Asked by the login manager to lock, it pauses while the
// screen is locked and plays again once the person is back, whatever the
// locker tells: nothing, a window over the screen that goes with its
// program, a greeter on another terminal, or the lock reported. The app runs
// on the demo content served on this machine (see demo-delegate.h).
#include "app/pellowmar-delegate.h"
#include "model/model-state.h"
#include "model/pellowmar-model.h"
#include "platform/session-lock.h"
#include "stage/stage-player.h"
#include "tests/app/demo-delegate.h"
#include "tests/platform/bus-stand-in.h"
#include "tests/platform/locker-stand-in.h"
#include "tests/support/async-test.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>

namespace pellowmar {
namespace {

using namespace std::chrono_literals;

// The app takes the test session's bus for the system bus: a test's stand-in
// login manager answers there, and the machine's own never reaches the app.
// Set before the program makes any connection to the system bus.
const bool systemBusIsTheSessions = [] {
    const QByteArray session = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!session.isEmpty())
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", session);
    return true;
}();

QApplication& application()
{
    static int argc = 1;
    static char name[] = "system-sleep-display-test";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return *application;
}

bool xset(const char* action)
{
    QProcess process;
    process.start(QStringLiteral("xset"), {QStringLiteral("s"), QString::fromLatin1(action)});
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

TEST(SystemSleepDisplay, TheServersBlankingPausesTheStageUntilTheScreensComeBack)
{
    application();
    test::DemoHome home;
    if (test::demoContent().empty())
        GTEST_SKIP() << "no demo content configured (PELLOWMAR_DEMO_CONTENT is not set)";
    ASSERT_TRUE(home.ready()) << home.problem;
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
}

TEST(SystemSleepDisplay, EveryLockPausesTheStageUntilThePersonIsBack)
{
    application();
    test::DemoHome home;
    if (test::demoContent().empty())
        GTEST_SKIP() << "no demo content configured (PELLOWMAR_DEMO_CONTENT is not set)";
    ASSERT_TRUE(home.ready()) << home.problem;
    ASSERT_TRUE(systemBusIsTheSessions);
    const QString loginBus = QStringLiteral("stand-in-login");
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, loginBus);
    ASSERT_TRUE(bus.isConnected()) << "no session bus: run under the test X session";
    test::FakeLogin login;
    ASSERT_TRUE(login.offerOn(bus));

    test::DemoDelegate running(home);
    running.launch(false, true);
    PellowmarModel* model = running.delegate->model();
    ASSERT_NE(model, nullptr);
    const StagePlayer& stage = model->desktop();
    ASSERT_TRUE(test::runUntil([&] { return login.stateReads > 0; })) << "the app did not ask the login manager";
    ASSERT_TRUE(stage.isSystemActive());
    const auto awake = [&] { return stage.isSystemActive(); };
    const auto asleep = [&] { return !stage.isSystemActive(); };
    // Longer than any wait for a locker to show.
    const auto wellPastTheWait = SessionLock::confirmationTime + 3s;

    // Asked to lock, with no locker listening: the stage pauses, and plays
    // again a few seconds later, without a restart.
    ASSERT_TRUE(login.askToLock());
    EXPECT_TRUE(test::runUntil(asleep)) << "the lock request was not heard";
    EXPECT_TRUE(test::runUntil(awake)) << "a lock that nothing showed kept the stage paused";

    // A locker's window over the screen holds the pause for as long as it
    // shows; its program exits without a word, and the stage plays.
    {
        test::LockerStandIn locker(QStringLiteral(PELLOWMAR_LOCKER_STAND_IN));
        ASSERT_TRUE(locker.start());
        ASSERT_TRUE(login.askToLock());
        EXPECT_TRUE(test::runUntil(asleep)) << "the lock request was not heard";
        ASSERT_TRUE(locker.lock());
        EXPECT_FALSE(test::runUntil(awake, wellPastTheWait)) << "the stage woke under the locker's window";
        ASSERT_TRUE(locker.unlock());
        EXPECT_TRUE(test::runUntil(awake)) << "the locker's exit did not end the pause";
    }

    // A greeter on another terminal: the session goes behind it and comes
    // back unlocked. A locker that reports the lock holds it until it reports
    // the unlock.
    const struct {
        const char* name;
        const char* property;
        bool whileLocked;
    } shownLocks[] {{"a greeter", "Active", false}, {"a reporting locker", "LockedHint", true}};
    for (const auto& shown : shownLocks) {
        SCOPED_TRACE(shown.name);
        const QString property = QString::fromLatin1(shown.property);
        ASSERT_TRUE(login.askToLock());
        ASSERT_TRUE(login.setProperty(property, shown.whileLocked));
        EXPECT_TRUE(test::runUntil(asleep));
        EXPECT_FALSE(test::runUntil(awake, wellPastTheWait)) << "the stage woke while the lock showed";
        ASSERT_TRUE(login.setProperty(property, !shown.whileLocked));
        EXPECT_TRUE(test::runUntil(awake)) << "the lock's end did not end the pause";
    }

    // The person's own Resume while a lock waits for a sign: they are at the
    // desktop, and the stage wakes from the very next events, not after the
    // wait.
    ASSERT_TRUE(login.askToLock());
    ASSERT_TRUE(test::runUntil(asleep)) << "the lock request was not heard";
    model->setLive(false);
    model->setLive(true);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(stage.isSystemActive()) << "the person's Resume left the stage paused";
    EXPECT_TRUE(model->state().live);

    QDBusConnection::disconnectFromBus(loginBus);
}

} // namespace
} // namespace pellowmar
